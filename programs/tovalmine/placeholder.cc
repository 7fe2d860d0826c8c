// Temporary: keeps the library non-empty while the flow is being written.
namespace zorvellix {}
