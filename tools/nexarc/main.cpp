// nexarc: checks language resource sources and joins them into one
// resource data file. Usage: nexarc OUTPUT SOURCE...
// A malformed source fails the build with its file and line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include "nexa_resources.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nexarc OUTPUT SOURCE...\n");
        return 2;
    }
    std::string joined;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        nexa::res::ResourceData check;
        std::string error;
        if (!check.Parse(source, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
        joined += source;
        if (!joined.empty() && joined.back() != '\n') joined += '\n';
    }
    nexa::res::ResourceData whole;
    std::string error;
    if (!whole.Parse(joined, &error)) {
        std::fprintf(stderr, "joined sources: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << joined;
    return out ? 0 : 1;
}
