// MS-DOS file dates and times (the file list's), and the local time they
// stand for: MS-DOS kept the local time of the machine, without a zone.
#ifndef TAV_ENGINE_DOS_TIME_H
#define TAV_ENGINE_DOS_TIME_H

#include <cstdint>
#include <ctime>
#include <string>

// The moment a stored date and time name in the local time zone; -1 when
// they name none (month 0, say).
std::time_t DosToLocalTime(uint16_t date, uint16_t time);
// A moment as a local MS-DOS date and time, held to the years 1980 to 2107
// that the form can carry.
void LocalTimeToDos(std::time_t moment, uint16_t* date, uint16_t* time);
// "YYYY-MM-DD<sep>HH:MM:SS" of the fields as stored, whatever they hold.
std::string DosTimeText(uint16_t date, uint16_t time, char separator);
// A package's time stamp (seconds since 1970) as "YYYY-MM-DD HH:MM:SS UTC".
std::string UtcText(uint32_t seconds);

#endif  // TAV_ENGINE_DOS_TIME_H
