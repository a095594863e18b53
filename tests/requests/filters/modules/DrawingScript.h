// The test drawings: a text file whose lines ("key value ...") tell the
// test filter and the test helper program what to hand back, so one
// module serves every case.
#pragma once
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace drawing {

class CScript {
public:
    bool Load(const std::string& path) {
        std::ifstream in(path);
        if (!in) return false;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string key;
            if (!(words >> key)) continue;
            std::vector<long long> values;
            for (long long v; words >> v;) values.push_back(v);
            m_keys[key] = values;
        }
        return true;
    }
    bool Has(const std::string& key) const { return m_keys.count(key) != 0; }
    long long Value(const std::string& key, size_t index, long long fallback) const {
        auto found = m_keys.find(key);
        return found != m_keys.end() && index < found->second.size() ? found->second[index] : fallback;
    }

private:
    std::map<std::string, std::vector<long long>> m_keys;
};

inline std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace drawing
