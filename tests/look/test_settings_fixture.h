// What the settings and class tests share: the look set up for the test
// program's own resources, its classes registered anew for each test, and
// the look's section of control.ini in the Wine prefix's Windows directory,
// emptied before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "look/look.h"

constexpr char kLookSection[] = "Veltharon NUI Dialog Look";

class LookProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearProfile();
        InitDialogLook(GetModuleHandleA(nullptr), FALSE);
    }
    void TearDown() override {
        UnregisterLookClasses();
        ClearProfile();
        lookScreenBitsQuery = QueryScreenBits;
    }

    // A display of one bit per pixel, or the real one.
    static void UseDisplay(bool monochrome) {
        lookScreenBitsQuery = monochrome ? +[] { return 1; } : QueryScreenBits;
        InitDialogLook(GetModuleHandleA(nullptr), FALSE);
    }

    static void ClearProfile() {
        WritePrivateProfileStringA(kLookSection, nullptr, nullptr, LOOK_PROFILE_FILE);
    }
    static void PutKey(const char* key, const char* value) {
        WritePrivateProfileStringA(kLookSection, key, value, LOOK_PROFILE_FILE);
    }
    static std::string KeyValue(const char* key) {
        char text[128];
        GetPrivateProfileStringA(kLookSection, key, "<missing>", text, sizeof text,
                                 LOOK_PROFILE_FILE);
        return text;
    }
    // The names of the section's keys, in the file's order.
    static std::vector<std::string> KeyNames() {
        char names[4096];
        DWORD n = GetPrivateProfileStringA(kLookSection, nullptr, "", names, sizeof names,
                                           LOOK_PROFILE_FILE);
        std::vector<std::string> keys;
        for (DWORD i = 0; i < n; i += static_cast<DWORD>(keys.back().size()) + 1)
            keys.emplace_back(names + i);
        return keys;
    }

    static void UnregisterLookClasses() {
        for (const char* name : {LOOK_VISUAL_CLASS, LOOK_TXTBTN_CLASS, LOOK_DIALOG_CLASS})
            UnregisterClassA(name, GetModuleHandleA(nullptr));
    }
    static bool IsRegistered(const char* name) {
        WNDCLASSA wc;
        return GetClassInfoA(GetModuleHandleA(nullptr), name, &wc) != 0;
    }
};
