// Paths of the committed test fixtures and of the scratch folder, as Windows
// paths with backslashes; names may use either slash.
#pragma once
#include <string>
#include <vector>

namespace lmtest {

std::string fixturePath(const char* name);
std::string scratchPath(const char* name);
// Whole file as bytes; empty when it cannot be read.
std::vector<unsigned char> readFixture(const char* name);

}  // namespace lmtest
