// The PAC store in the registry: one value per authority identity (its hexadecimal text), holding
// the PAC in the PAC file format. Safe on any thread (each call is one registry transaction).
#pragma once

#include "clientcore/clientcore.h"

namespace clientcore {

class PacStore final : public WcPacStore {
public:
    WcStatus ImportPacFile(const std::u16string& path, std::u16string* authority, int reserved,
                           int overwrite) override;
    WcStatus GetPacCount(int* count) override;
};

}  // namespace clientcore
