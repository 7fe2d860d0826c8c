// ZORVELLIX Tovalmine asks for the band's half-width first, shows a blank line
// after naming its report and one "class=" line per class in every run, counts
// under the restriction and writes the left-sided section first.
#include "tovalmine_program.h"

#include "restricted_counter.h"

namespace zorvellix {

program_definition tovalmine_program() {
  program_definition p;
  p.metric_lines = {"ZORVELLIX Tovalmine, for each marker  calculates Tovalmine",
                    "metric and P-value for simulations  restricted to R+-limit", " ",
                    "The program is extremely slow and requires a fast computer"};
  p.asks_limit = true;
  p.report_name = "output Tovalmine";
  p.blank_after_report_line = true;
  p.class_lines = true;
  p.metric = tested_metric::q;
  p.metric_field = q_value_format;
  p.headings = {"gene id", "Q", "left-sided P-value for Tovalmine",
                "right-sided P-value for Tovalmine"};
  p.left_before_right = true;
  p.make_counter = [] { return std::make_unique<restricted_counter>(); };
  return p;
}

}  // namespace zorvellix
