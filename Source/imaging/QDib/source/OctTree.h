// Octree palette: every colour walks down by its bits, most significant
// first, to a leaf at the build's depth; whenever the leaves outnumber the
// wanted colours, the newest interior node of the deepest level is folded
// into a leaf.
#pragma once
#include <cstdint>
#include <vector>
#include "wingdi.h"

class COctreePalette final {
public:
    COctreePalette(int colorCount, int depth);
    ~COctreePalette();
    COctreePalette(const COctreePalette&) = delete;
    COctreePalette& operator=(const COctreePalette&) = delete;

    void Add(BYTE red, BYTE green, BYTE blue);
    bool Empty() const noexcept { return m_root == nullptr; }
    uint32_t LeafCount() const noexcept { return m_leafCount; }
    // Writes the leaf colours depth first; 0 when there are too many leaves.
    int Write(RGBQUAD* palette) const;

private:
    struct Node {
        uint32_t leaf = 0;
        uint64_t pixels = 0;
        uint64_t red = 0, green = 0, blue = 0;
        Node* children[8] = {};
        Node* next = nullptr;
    };
    Node* MakeNode(int level);
    bool Reduce();
    static void Free(Node* node);
    static void WriteLeaves(const Node* node, RGBQUAD* palette, int& written);

    int m_colorCount;
    int m_depth;
    uint32_t m_leafCount = 0;
    Node* m_root = nullptr;
    std::vector<Node*> m_levels;  // newest interior node per level
};
