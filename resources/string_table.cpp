/*
 * Expands strings.inc into a constant table of numbers and texts, which the lookup scans in order
 * until a number matches.
 */
#include "resources/string_table.h"

#include "resources/string_ids.h"

namespace {

struct Entry {
    unsigned id;
    const char* text;
};

constexpr Entry kStrings[] = {
#define TAV_STRING(name, id, text) {name, text},
#include "resources/strings.inc"
#undef TAV_STRING
};

}  // namespace

const char* TavStringText(unsigned id) {
    for (const Entry& e : kStrings)
        if (e.id == id) return e.text;
    return nullptr;
}
