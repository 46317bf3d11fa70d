/*
 * Finds a text by its number with a linear scan of a table expanded from strings.inc; the first
 * match wins.
 */
#include "resources/string_table.h"

namespace {

struct Entry {
    unsigned id;
    const char* text;
};

constexpr Entry kStrings[] = {
#define TAV_STRING(id, text) {id, text},
#include "resources/strings.inc"
#undef TAV_STRING
};

}  // namespace

const char* TavStringText(unsigned id) {
    for (const Entry& e : kStrings)
        if (e.id == id) return e.text;
    return nullptr;
}
