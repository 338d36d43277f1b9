#pragma once

#include "resources/ResourceIds.h"

#include <span>
#include <string>

// The string table by number. It has no Qt in it, so the store and the vCard readers, which
// do not use Qt, take their message texts from it too.
namespace resources {

// Empty for a number that is not in the string table.
std::string LoadString(int id);

// Every string number, for callers that walk them all.
std::span<const int> AllStringIds();

}  // namespace resources
