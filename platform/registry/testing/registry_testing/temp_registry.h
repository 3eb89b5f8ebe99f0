// A temporary registry database for a test program: including this header points KRL_REGISTRY_DB
// at a fresh file in a new temporary folder before the first test runs, and removes the folder
// when the program ends. Tests of one program share the database, so each uses keys of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class TempRegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/krl-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv("KRL_REGISTRY_DB", (folder_ + "/registry.db").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    static std::string DatabasePath() { return getenv("KRL_REGISTRY_DB"); }

private:
    std::string folder_;
};

inline ::testing::Environment* const kTempRegistryEnvironment =
    ::testing::AddGlobalTestEnvironment(new TempRegistryEnvironment);
