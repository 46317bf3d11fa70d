/*
 * Converts between packed 16-bit date and time fields and the C library's calendar time, and
 * formats moments as text; seconds are stored halved, so an odd one is rounded down.
 */
#include "engine/dos_time.h"

#include <cstdio>

std::time_t DosToLocalTime(uint16_t date, uint16_t time) {
    std::tm t = {};
    // Stored years count from 1980, tm_year from 1900: date 0x5821 holds 44, giving 124, so 1
    // January 2024.
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    // Lets mktime work out whether daylight saving applies.
    t.tm_isdst = -1;
    // mktime would roll these over instead of failing; 30 February still passes and becomes a day
    // in March.
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday == 0 || t.tm_hour > 23 || t.tm_min > 59 ||
        t.tm_sec > 59)
        return -1;
    return std::mktime(&t);
}

void LocalTimeToDos(std::time_t moment, uint16_t* date, uint16_t* time) {
    std::tm t = {};
#ifdef _WIN32
    if (localtime_s(&t, &moment) != 0) t = {};
#else
    if (localtime_r(&moment, &t) == nullptr) t = {};
#endif
    // A failed conversion lands here too, its zeroed year being below 80.
    if (t.tm_year < 80) {
        *date = (1 << 5) | 1;  // 1980-01-01 00:00:00
        *time = 0;
        return;
    }
    if (t.tm_year > 80 + 127) {
        *date = uint16_t((127 << 9) | (12 << 5) | 31);
        *time = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = uint16_t(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    *time = uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

std::string DosTimeText(uint16_t date, uint16_t time, char separator) {
    char text[32];
    // Even out-of-range fields keep their widths, so the text is 19 characters.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u%c%02u:%02u:%02u", 1980u + (date >> 9),
                  (date >> 5) & 15u, date & 31u, separator, time >> 11u, (time >> 5) & 63u,
                  (time & 31u) * 2);
    return text;
}

std::string UtcText(uint32_t seconds) {
    const std::time_t moment = seconds;
    std::tm t = {};
#ifdef _WIN32
    gmtime_s(&t, &moment);
#else
    gmtime_r(&moment, &t);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &t);
    return text;
}
