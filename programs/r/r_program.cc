// ZORVELLIX R tests each marker's mean rank against the shuffled means of its
// class block.
#include "r_program.h"

namespace zorvellix {

program_definition r_program() {
  program_definition p;
  p.metric_lines = {"ZORVELLIX R, for each marker calculates  the R metric and the P-value"};
  p.report_name = "output R";
  p.metric = tested_metric::mean;
  p.metric_field = value_format;
  p.headings = {"gene id", "mean", "right-sided P-value for mean", "left-sided P-value for mean"};
  return p;
}

}  // namespace zorvellix
