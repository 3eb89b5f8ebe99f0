// Case-insensitive registry names: the folded form under which a key or value name is looked up.
#pragma once

#include <string>
#include <string_view>

// Upper-cases ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters (the simple case
// mappings of those blocks) and answers the result as UTF-8.
std::string FoldRegistryName(std::u16string_view name);
