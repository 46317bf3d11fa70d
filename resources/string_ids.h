// A name for each text of the string table, made from the lines of
// strings.inc, so that a number is written once, beside its text, and no
// subsystem keeps numbers of its own that could drift from it: LOOK_IDS_ for
// the look's profile section and keys, PKG_IDS_ for the package library and
// the unpacking windows, IDS_ for the shell.
#ifndef TAV_RESOURCES_STRING_IDS_H
#define TAV_RESOURCES_STRING_IDS_H

enum TavStringId : unsigned {
#define TAV_STRING(name, id, text) name = id,
#include "resources/strings.inc"
#undef TAV_STRING
};

#endif  // TAV_RESOURCES_STRING_IDS_H
