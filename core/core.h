// The run flow that the four ZORVELLIX programs share: the free-format reader,
// the rank table and its rescaling, the class blocks, STATS, the uniform
// generator and shuffle, tail counting, the report's value fields, the console
// and the flow itself. A program states its differences in a
// program_definition; the core never prints a diagnostic and never exits: every
// failure leaves as a run_error (or the row sort's terminal_error).
#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvellix {

// ---------------------------------------------------------------- diagnostics

// Numbers of the run-time diagnostics; each is also the exit status.
namespace diagnostic {
inline constexpr int permission_denied = 9;  // "permission to access file denied, unit %d, file %s"
inline constexpr int end_of_file = 24;       // "end-of-file during read, unit %d, file %s"
inline constexpr int file_not_found = 29;    // "file not found, unit %d, file %s"
inline constexpr int open_failure = 30;      // "open failure, unit %d, file %s"
inline constexpr int write_error = 38;       // "error during write, unit %d, file %s"
inline constexpr int read_error = 39;        // "error during read, unit %d, file %s"
inline constexpr int out_of_memory = 41;     // "insufficient virtual memory"
inline constexpr int syntax_error = 59;      // "list-directed I/O syntax error, unit %d, file %s"
inline constexpr int conversion_error = 64;  // "input conversion error, unit %d, file %s"
inline constexpr int bounds_exceeded = 161;  // "Program Exception - array bounds exceeded"
}  // namespace diagnostic

// Units named by the diagnostics.
inline constexpr int console_input_unit = 5;
inline constexpr int console_output_unit = 6;
inline constexpr int report_unit = 3;
inline constexpr int input_unit = 10;
inline constexpr int weights_unit = 18;

// A severe run-time diagnostic: printed once as "severe (number): text" by the
// entry point, which then exits with status `number`.
class run_error : public std::exception {
 public:
  run_error(int number, std::string text) : number_(number), text_(std::move(text)) {}
  int number() const { return number_; }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string text_;
};

// The diagnostic `number` with its text, "%d" and "%s" filled with the unit
// and the path.
run_error io_error(int number, int unit, std::string_view path);

// The full path that a diagnostic names (the path as given when the working
// directory cannot be found).
std::string full_path(const std::filesystem::path& path);

// ------------------------------------------------------------ ending signals

// The signals that end a run: the console events SIGINT (Ctrl-C), SIGQUIT
// (Ctrl-Break) and SIGHUP (the console closed), and SIGTERM.
inline constexpr std::array<int, 4> ending_signals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

// Holds the ending signals back on the calling thread while it lives, and in
// every thread started meanwhile; a signal that came is taken when the hold
// ends, unless keep() was called: then the hold lasts until the process ends.
class ending_signals_held {
 public:
  ending_signals_held();
  ~ending_signals_held();
  ending_signals_held(const ending_signals_held&) = delete;
  ending_signals_held& operator=(const ending_signals_held&) = delete;
  void keep() { kept_ = true; }

 private:
  sigset_t previous_;
  bool kept_ = false;
};

// Removes the temporary file of a report being written, if there is one: all
// that a handler of an ending signal has to undo. Async-signal-safe.
void remove_unfinished_report() noexcept;

// ---------------------------------------------------------- free-format reader

// The characters of a text, read through a small buffer: however long the
// text or any line of it, only the buffer is held. A read statement starts on
// the line after the one where the previous statement ended.
class text_source {
 public:
  static constexpr int end_of_text = -1;
  virtual ~text_source() = default;

  // The next character (as unsigned char), or `end_of_text`; peek leaves it unread.
  int get() {
    if (pos_ == end_ && !fill()) return end_of_text;
    last_ = *pos_;
    return static_cast<unsigned char>(*pos_++);
  }
  int peek() {
    if (pos_ == end_ && !fill()) return end_of_text;
    return static_cast<unsigned char>(*pos_);
  }
  // Drops the rest of the current line, unless the last character read ended one.
  void skip_rest_of_line();

 protected:
  // Makes [pos_, end_) the next characters; false at the end of the text.
  virtual bool fill() = 0;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;

 private:
  char last_ = '\n';
};

// A text held in memory.
class string_text final : public text_source {
 public:
  explicit string_text(std::string text) : text_(std::move(text)) {}

 protected:
  bool fill() override;

 private:
  std::string text_;
  bool filled_ = false;
};

// A stream (the console), taken one line at a time: nothing past the line
// where a read statement ends is taken from the stream.
class stream_text final : public text_source {
 public:
  explicit stream_text(std::istream& in) : in_(in) {}

 protected:
  bool fill() override;

 private:
  std::istream& in_;
  std::array<char, 4096> buffer_{};
};

// An input file, opened read-only and never created: a missing file is
// diagnostic 29, a denied access 9, a directory or another refusal 30, each
// naming `unit` and the file's full path. Read in blocks as a text_source; a
// failed read is diagnostic 39. Closed when destroyed.
class input_file final : public text_source {
 public:
  input_file(const std::filesystem::path& path, int unit);
  ~input_file() override;
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  const std::string& path() const { return path_; }

 protected:
  bool fill() override;

 private:
  std::string path_;
  int unit_;
  int fd_ = -1;
  std::vector<char> buffer_;
};

enum class read_status { ok, end_of_file, syntax_error, conversion_error };

// One list-directed read statement of targets.size() single-precision values,
// starting at the next line of `in`: blanks, tabs, line ends and commas
// separate values; r*v repeats; null values and a slash leave targets as they
// are. Each number is the nearest float to its decimal text, however many
// digits it has. Reading stops at the character that completes the statement
// (or at the first one that makes a token no number); the rest of that line
// is never read.
read_status read_reals(text_source& in, std::span<float> targets);

// Turns a failed read into its diagnostic (24, 59 or 64) naming the unit and
// the file; does nothing for read_status::ok.
void check_read(read_status status, int unit, std::string_view path);

// One list-directed read statement of one 32-bit integer (the console's
// numbers): a token with a point or an exponent is read as a double and
// truncated toward zero. A value outside the 32-bit range is a conversion
// error. A null value or a slash leaves `target` unchanged.
read_status read_integer(text_source& in, std::int32_t& target);

// ------------------------------------------------------------------- console

// Console lines: one blank, the items, CR LF; an integer item stands
// right-aligned in 12 characters. A line that cannot be written is
// diagnostic 38.
class console {
 public:
  explicit console(std::ostream& out) : out_(out) {}
  void line(std::string_view text);
  void line(std::string_view label, std::int32_t value);

 private:
  void end_line();
  std::ostream& out_;
};

// -------------------------------------------------------------- value fields

// A fixed-point report field: width characters, decimals digits after the point.
struct value_field {
  int width;
  int decimals;
};
inline constexpr value_field value_format{24, 16};
inline constexpr value_field q_value_format{36, 4};

// Appends `value` in `field` to `out` (no line end): the exact decimal
// expansion rounded to field.decimals, ties to even; no sign when the rounded
// digits are all zero; right-aligned; asterisks when too wide; " NaN",
// " Infinity" and " -Infinity" left-aligned and padded with blanks. A float
// passed here is widened exactly, so its own expansion is printed.
void format_value(std::string& out, double value, value_field field);

// --------------------------------------------------------------- rank tables

inline constexpr float missing_rank = -99.0f;
inline constexpr int study_count = 7;
inline constexpr float column_count = 8.0f;  // values per marker in the input
inline constexpr int class_column = 8;
inline constexpr int marker_number_column = 9;
inline constexpr int class_count = 132;

// A single-precision matrix stored column by column, indices from 1; the
// leading dimension is the row count, as the row sort expects.
struct rank_matrix {
  rank_matrix() = default;
  rank_matrix(int row_count, int col_count)
      : rows(row_count), cols(col_count), cells(std::size_t(row_count) * std::size_t(col_count)) {}
  float& operator()(int i, int j) {
    return cells[std::size_t(j - 1) * std::size_t(rows) + std::size_t(i - 1)];
  }
  float operator()(int i, int j) const {
    return cells[std::size_t(j - 1) * std::size_t(rows) + std::size_t(i - 1)];
  }
  float* column(int j) { return cells.data() + std::size_t(j - 1) * std::size_t(rows); }
  const float* column(int j) const { return cells.data() + std::size_t(j - 1) * std::size_t(rows); }

  int rows = 0;
  int cols = 0;
  std::vector<float> cells;
};

// Reads marker_count x 8 values (seven ranks and the class per marker) from
// the text of "ranks_classed.txt" into columns 1..8 of `table`, which must
// have marker_count rows. Failures are diagnostics 24, 59 or 64 on unit 10.
void read_rank_values(text_source& in, rank_matrix& table, std::string_view path);

// Counts each study's valid ranks (anything but exactly -99.0, NaN included)
// into valid_count[j-1] and rescales each valid rank to
// float(double(marker_count) / double(valid_count) * rank); -99.0 stays.
void rescale_ranks(rank_matrix& table, std::span<float> valid_count);

// ------------------------------------------------------------- class blocks

// Per class value 1..132 (index 0 unused): size, first and last sorted row, in
// single precision as the flow keeps them. An empty class has first = last + 1.
struct class_block_table {
  std::array<float, class_count + 1> class_size{};
  std::array<float, class_count + 1> class_first_row{};
  std::array<float, class_count + 1> class_last_row{};
  int first(int c) const { return int(class_first_row[std::size_t(c)]); }
  int last(int c) const { return int(class_last_row[std::size_t(c)]); }
};

// Stores each marker's input row number in column 9 and sorts the rows of
// `table` (9 columns) by class, descending, with the row sort.
void sort_by_class(rank_matrix& table);

// Derives the class blocks from the sorted class column. A class whose
// truncation lies outside 1..132 (NaN included) is diagnostic 161.
class_block_table build_class_blocks(const rank_matrix& table);

// ------------------------------------------------------------------- STATS

// For markers 1..marker_count: mean_out = single-precision mean of the valid
// values (sum stored in single after every addition; NaN when none), q_out =
// sum of double squared deviations from the stored mean, stored in single
// after every addition (0.0 when none). Only -99.0 exactly is missing.
void STATS(const rank_matrix& table, std::span<float> mean_out, std::span<float> q_out,
           std::int32_t marker_count, std::int32_t studies);

// ---------------------------------------------------------- uniform draws

struct time_of_day {
  int hour;
  int minute;
  int second;
};
using clock_source = std::function<time_of_day()>;

// 10000 x hour + 100 x minute + second + 1, or 123457 when that is 1 or less.
std::int32_t clock_seed(time_of_day t);

// The minimal standard generator: state = 16807 x state mod 2^31 - 1; each
// value float(double(state) x (2^-31 - 2^-55)), strictly inside (0, 1). A
// seed of 0 takes the seed from the clock, read at that moment.
class uniform_generator {
 public:
  explicit uniform_generator(clock_source clock) : clock_(std::move(clock)) {}
  void set_uniform_seed(std::int32_t seed);
  void get_uniform_seed(std::int32_t& seed) const { seed = state_; }
  void RNUN(std::int32_t nr, float* values);

 private:
  clock_source clock_;
  std::int32_t state_ = 0;
};

// The program's draw: set the seed from generator_seed, draw one value, read
// the seed back, so all draws of a program run form one stream.
class uniform_stream {
 public:
  explicit uniform_stream(clock_source clock) : generator_(std::move(clock)) {}
  float draw_uniform();
  std::int32_t generator_seed = 0;

 private:
  uniform_generator generator_;
};

// Shuffles column j of `source` into column j of `target` through `work`
// (indexed 1..marker_count): K from marker_count down to 2, missing ranks never
// move and draw nothing, partner L = int(K x u) + 1 redrawn while it hits a
// missing rank.
void shuffle_study_column(const rank_matrix& source, rank_matrix& target, int j,
                          std::span<float> work, uniform_stream& draws);

// ------------------------------------------------------------------ the flow

enum class tested_metric { mean, q };

// The program-wide tables of one program run, sized once before the runs.
struct flow_state {
  explicit flow_state(int markers);

  std::int32_t marker_count;
  rank_matrix rank_table;  // marker_count x 9: ranks 1..7, class 8, marker number 9
  rank_matrix sim_table;   // marker_count x 7
  std::array<float, study_count> valid_count{};
  class_block_table blocks;
  std::vector<float> observed_mean, observed_q, sim_mean, sim_q;  // by sorted row, index 0 unused
  std::vector<double> mean_right_tail, mean_left_tail, q_right_tail, q_left_tail;
  std::vector<float> shuffle_work;
  std::int32_t run_count = 0;
  std::int32_t restriction_limit = 0;
};

// How the tails of one program grow and become P-values.
class tail_counter {
 public:
  virtual ~tail_counter() = default;
  // Before the first run: the tails and divisors are zero.
  virtual void start(flow_state& s) = 0;
  // One run's counting inside the block of class c (rows first..last).
  virtual void count_block(flow_state& s, int c, int first, int last) = 0;
  // After the last run: every count divided by its divisor.
  virtual void compute_p_values(flow_state& s) = 0;
};

// How a counter finds its counts: by sorting (the programs), or by the
// literal comparison of all pairs (the reference for tests and benchmarks).
enum class counting_method { sorted, pairwise };

// The counting of ZORVELLIX R, Q and R weighted: every observed value of a
// block against every simulated value of the block; class_total per class.
class class_block_counter final : public tail_counter {
 public:
  explicit class_block_counter(tested_metric metric,
                               counting_method method = counting_method::sorted)
      : metric_(metric), method_(method) {}
  void start(flow_state& s) override;
  void count_block(flow_state& s, int c, int first, int last) override;
  void compute_p_values(flow_state& s) override;

 private:
  tested_metric metric_;
  counting_method method_;
  std::array<std::int64_t, class_count + 1> class_total_{};  // 64-bit: no run count overflows it
  std::vector<float> scratch_;
  // Per block, its observed rows in ascending order of value (the observed
  // values never change), and where each block's part begins and ends.
  std::vector<int> ascending_;
  std::array<std::size_t, class_count + 2> ascending_begin_{};
};

// The literal counting of one block: for every observed row i and simulated
// row k of first..last, right[i] += observed[i] <= sim[k], left[i] +=
// observed[i] >= sim[k] (a tie counts in both tails, a NaN in neither).
void count_block_pairwise(std::span<const float> observed, std::span<const float> sim, int first,
                          int last, std::span<double> right, std::span<double> left);

// Writes the rows first..last whose value is not NaN into `rows`, in
// ascending order of value, and returns how many there are.
std::size_t ascending_rows(std::span<const float> values, int first, int last, std::span<int> rows);

// The same counts as count_block_pairwise in O(n log n): the block's
// simulated values are sorted and merged with its observed rows, given in
// ascending order of value by ascending_rows. `scratch` holds at least
// last - first + 1 floats; nothing is allocated.
void count_block_sorted(std::span<const float> observed, std::span<const int> ascending,
                        std::span<const float> sim, int first, int last, std::span<double> right,
                        std::span<double> left, std::span<float> scratch);

// What makes one program different; everything else is the shared flow.
struct program_definition {
  std::vector<std::string_view> metric_lines;  // banner lines after the eight shared ones
  bool asks_limit = false;
  std::string_view report_name;  // "output R"
  bool blank_after_report_line = false;
  bool class_lines = false;  // "class=" lines in every run
  tested_metric metric = tested_metric::mean;
  value_field metric_field = value_format;
  std::array<std::string_view, 4> headings;  // in the order they are written
  bool left_before_right = false;            // order of the two P-value sections
  // Read after the rank table, before the rescaling (the weights); may be empty.
  std::function<void(const std::filesystem::path& directory)> read_extra_input;
  // The statistics routine, called on rank_table and on sim_table.
  std::function<void(const rank_matrix& table, std::span<float> mean_out, std::span<float> q_out,
                     std::int32_t marker_count)>
      stats = [](const rank_matrix& table, std::span<float> mean_out, std::span<float> q_out,
                 std::int32_t marker_count) {
        STATS(table, mean_out, q_out, marker_count, study_count);
      };
  // The tail counting; when empty, class_block_counter on `metric`.
  std::function<std::unique_ptr<tail_counter>()> make_counter;
};

// Where a run takes its input and puts its output.
struct run_io {
  std::istream& in;
  std::ostream& out;
  std::filesystem::path directory;  // the working directory
  clock_source clock;
  std::int32_t marker_count = 13580;
  bool overlap_shuffles = false;  // draw the next run's shuffles on a second thread
};

// The steps between the rescaling and the runs: the class sort, STATS on the
// observed table and the class blocks.
void prepare_observed(const program_definition& program, flow_state& s);

// The program's tail counter (class_block_counter unless it has its own).
std::unique_ptr<tail_counter> make_tail_counter(const program_definition& program);

// The seven shuffles of one run: each study column of `rank_table` shuffled
// into the same column of `sim` through `work`, from one stream of draws.
void shuffle_run(const rank_matrix& rank_table, rank_matrix& sim, std::span<float> work,
                 uniform_stream& draws);

// The rest of one run: STATS on its shuffled table `sim` and the counting of
// every class block; the "class=" lines go to `con` when it is given.
void count_run(const program_definition& program, flow_state& s, const rank_matrix& sim,
               tail_counter& counter, console* con);

// The runs 1..s.run_count, each shown by its "Run=" line on `con` (when given)
// before its counting. With `overlap`, a second thread draws the shuffles one
// run ahead of the counting: the stream of draws, and so every count, is the
// same as on one thread. Nothing is allocated once the runs have begun.
void run_loop(const program_definition& program, flow_state& s, tail_counter& counter,
              uniform_stream& draws, console* con, bool overlap);

// One whole program run. Throws run_error for a diagnostic; the row sort's
// terminal_error passes through. A run that returns has put its report in
// place and leaves the ending signals held on the calling thread: from then
// on nothing may turn it into a failure.
void run(const program_definition& program, run_io& io);

}  // namespace zorvellix
