// The program's string table compiled in, for the builds that have no resource
// string table (the native ones); strings.inc is its one source.
#ifndef TAV_RESOURCES_STRING_TABLE_H
#define TAV_RESOURCES_STRING_TABLE_H

// The text of string number `id` (code page 1252), or null when there is none.
const char* TavStringText(unsigned id);

#endif  // TAV_RESOURCES_STRING_TABLE_H
