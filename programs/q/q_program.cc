// ZORVELLIX Q differs from ZORVELLIX R only in the metric it counts (Q), its
// two console texts, its report's name and headings, and the wider field of
// the Q values, which reach tens of millions.
#include "q_program.h"

namespace zorvellix {

program_definition q_program() {
  program_definition p;
  p.metric_lines = {"ZORVELLIX Q, for each marker calculates  the Q metric and the P-value"};
  p.report_name = "output Q";
  p.metric = tested_metric::q;
  p.metric_field = q_value_format;
  p.headings = {"gene id", "Q", "right-sided P-value for Q", "left-sided P-value for Q"};
  return p;
}

}  // namespace zorvellix
