// The host's file locations: one folder per location kind for single files
// (the cache files, the category databases), and the folders of each
// resource library with their enabled flags and default categories, whose
// files are found by pattern (ignoring case, no subfolders). A disabled
// folder is not searched; its records still say it is there.
#pragma once
#include <map>
#include <vector>
#include "FileLocations.h"
#include "NexaUnknown.h"

NEXA_DECLARE_IID(IFileLocations, "{7F3E1A52-9C6B-4D8E-B2A4-5E1F0C9D3B76}");

class CHostFileLocations final : public TUnknownImpl<CHostFileLocations, IFileLocations> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostFileLocations)
    NEXA_INTERFACE_ENTRY(IID_IFileLocations, IFileLocations)
    NEXA_END_INTERFACE_TABLE()

public:
    // Where files of a location kind go (a trailing separator is added).
    void SetKindFolder(int kind, const CString& folder);
    // A folder of a library, in the order folders are listed.
    void AddFolder(EFileLocationsType type, const CString& folder, bool enabled, const CString& defaultCategory);
    void ClearFolders(EFileLocationsType type) { m_folders.erase(type); }
    void SetFolderEnabled(EFileLocationsType type, const CString& folder, bool enabled);

    // A kind without a folder gives the name alone and 201.
    CErrorAutoThrow GetFullPath(int kind, const CString& fileName, CString& fullPath, BOOL* exists) override;
    CErrorAutoThrow GetFolders(EFileLocationsType type, std::vector<SFileLocationFolder>& folders) override;
    CErrorAutoThrow FindFiles(EFileLocationsType type, const CString& pattern, std::vector<SFileLocationFile>& files,
                              std::vector<SFileLocationFolder>& folders) override;


private:
    std::map<int, CString> m_kindFolders;
    std::map<int, std::vector<SFileLocationFolder>> m_folders;
};
