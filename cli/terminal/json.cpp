/*
 * Builds a JSON object as text, field by field in the order of the calls. The Add overloads and
 * Flag turn their value into JSON and hand it to AddRaw, which writes the comma and the escaped
 * key; a key added twice appears twice. Print writes the object on a line of its own and flushes
 * it.
 */
#include "cli/terminal/json.h"

#include "platform/utf8/utf8.h"

#include <cstdio>

// JSON is Unicode: a piece of the text that is no UTF-8 (a path's bytes)
// is U+FFFD, the replacement character.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    bool wellFormed = false;
    for (size_t at = 0, n = 0; at < text.size(); at += n) {
        n = Utf8PieceAt(text, at, &wellFormed);
        const char c = text[at];
        if (!wellFormed) {
            out += "\\ufffd";
        } else if (Utf8IsControl(text, at, n)) {
            // The code point of a C1 control is its second byte.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          static_cast<unsigned char>(text[at + n - 1]));
            out += escaped;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out.append(text, at, n);
        }
    }
    return out + "\"";
}

// The value goes in unescaped, so it must be complete JSON already.
JsonObject& JsonObject::AddRaw(const char* key, const std::string& json) {
    if (!fields_.empty()) fields_ += ',';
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
    // The comma goes before each object but the first; an empty vector gives [].
    for (size_t i = 0; i < objects.size(); ++i) list += (i ? "," : "") + objects[i].Text();
    return AddRaw(key, list + "]");
}

void JsonObject::Print() const {
    std::fputs((Text() + "\n").c_str(), stdout);
    std::fflush(stdout);
}
