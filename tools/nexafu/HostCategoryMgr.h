// nexafu as the host: the category database of one resource type: the module's manager
// with the file work the host does, reading the database on Load and
// replacing the file on Commit through the replace steps (the old file stays
// whole if anything fails).
#pragma once
#include "CategoryMgr.h"

class CHostCategoryMgr final : public CCategoryMgr {
public:
    // A file that is not there is an empty database.
    bool Load() override;
    bool Commit() override;
};
