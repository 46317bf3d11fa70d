// The JSON that --json prints: one object on one line, its keys in the
// order given. Names from a package are strings like any other: control
// characters (C0, DEL, C1) are escaped, so that no output of a package
// reaches the terminal raw, and bytes that are no UTF-8 are U+FFFD, so that
// the output is always JSON.
#ifndef TAV_CLI_JSON_H
#define TAV_CLI_JSON_H

#include <cstdint>
#include <string>
#include <vector>

std::string JsonString(const std::string& text);

class JsonObject {
public:
    JsonObject& Add(const char* key, const std::string& text);
    JsonObject& Add(const char* key, const char* text) { return Add(key, std::string(text)); }
    JsonObject& Add(const char* key, uint64_t number);
    JsonObject& Flag(const char* key, bool value);
    JsonObject& Add(const char* key, const std::vector<JsonObject>& objects);
    // Any other JSON value, as it is.
    JsonObject& AddRaw(const char* key, const std::string& json);
    std::string Text() const { return "{" + fields_ + "}"; }
    // Written to standard output, with the line's end.
    void Print() const;

private:
    std::string fields_;
};

#endif  // TAV_CLI_JSON_H
