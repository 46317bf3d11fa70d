/*
 * Builds JSON text by appending: each member, whatever its type, becomes an escaped key and
 * finished value text that AddRaw joins to one growing string, the braces being added only when
 * the text is asked for.
 */
#include "cli/json.h"

#include <cstdio>

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that a UTF-8 byte such as 0xC3 is not negative, hence below 0x20 and escaped;
    // it passes through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

JsonObject& JsonObject::AddRaw(const char* key, const std::string& json) {
    if (!fields_.empty()) fields_ += ',';
    // The value must be valid JSON already; a key added twice appears twice.
    fields_ += JsonString(key) + ":" + json;
    return *this;
}

JsonObject& JsonObject::Add(const char* key, const std::string& text) {
    return AddRaw(key, JsonString(text));
}

JsonObject& JsonObject::Add(const char* key, uint64_t number) {
    return AddRaw(key, std::to_string(number));
}

JsonObject& JsonObject::Flag(const char* key, bool value) {
    return AddRaw(key, value ? "true" : "false");
}

JsonObject& JsonObject::Add(const char* key, const std::vector<JsonObject>& objects) {
    std::string list = "[";
    for (size_t i = 0; i < objects.size(); ++i) list += (i ? "," : "") + objects[i].Text();
    return AddRaw(key, list + "]");
}

void JsonObject::Print() const {
    std::fputs((Text() + "\n").c_str(), stdout);
    std::fflush(stdout);
}
