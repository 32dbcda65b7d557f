// The baud codes of a serial line and the order in which the rate search tries them.
#pragma once

namespace ops {

// The code the search starts with: the fastest rate.
constexpr char kFirstTrialCode = 'A';

// Value of a baud code as the hexadecimal digit it is ("2" = 2 ... "A" = 10); -1 for anything else.
int BaudCodeValue(char code);

// A code the search may try: "2" to "9" and "A".
bool IsTrialCode(char code);

// The code tried after this one: "9" after "A", otherwise the next slower code. After "2" this
// gives "1", which is no trial code and ends the search.
char NextTrialCode(char code);

}  // namespace ops
