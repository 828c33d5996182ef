// The command-line recorder's record: its program, current folder, raw
// command line and items, one per line, then this end line, by which a
// reader knows the record is whole.
#pragma once

namespace lmtest {

const char RECORD_END_LINE[] = "<end of record>";

}  // namespace lmtest
