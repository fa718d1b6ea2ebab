// The tips of the day the editor offers at start and through Help (the tips window browses them).
// Fixed texts. Any thread.
#pragma once

#include <string>
#include <vector>

const std::vector<std::u16string>& KyTipsOfTheDay();
