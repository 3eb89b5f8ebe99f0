// The utility's command line: every flag ("-name" or "/name", any case) is kept upper-cased with
// the value "TRUE", or with the upper-cased parameter that follows it.
#pragma once

#include <map>
#include <string>

#include "window/win_app.h"

class VnCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const WCHAR* param, BOOL flag, BOOL last) override;
    // The value of an upper-case flag; false when it was not given.
    bool Lookup(const CString& flag, CString& value) const;

private:
    std::map<std::u16string, std::u16string> values_;
    std::u16string pending_;  // the last flag seen, until a parameter gives it a value
};
