// The octree palette: colours added to a tree of bounded depth, leaves
// reduced until the colour count fits.
#include "OctTree.h"

// Gathers colours in a tree that branches eight ways per level, on one bit each of red, green and
// blue. Add sums a pixel in its leaf, then has Reduce fold deep inner nodes into leaves until the
// count fits; Write gives the mean of each leaf. m_levels chains the inner nodes by level so
// Reduce finds them without a walk. depth can be at most 8, the bits in a channel.
COctreePalette::COctreePalette(int colorCount, int depth)
    : m_colorCount(colorCount), m_depth(depth), m_levels(size_t(depth) + 1, nullptr) {}

COctreePalette::~COctreePalette() { Free(m_root); }

void COctreePalette::Free(Node* node) {
    if (!node) return;
    for (Node* child : node->children) Free(child);
    delete node;
}

COctreePalette::Node* COctreePalette::MakeNode(int level) {
    Node* node = new Node;
    if (level == m_depth) {
        node->leaf = 1;
        ++m_leafCount;
    } else {
        node->next = m_levels[size_t(level)];
        m_levels[size_t(level)] = node;
    }
    return node;
}

void COctreePalette::Add(BYTE red, BYTE green, BYTE blue) {
    if (!m_root) m_root = MakeNode(0);
    Node* node = m_root;
    // A node folded by Reduce is a leaf above full depth, so the walk can end early and the branch
    // does not grow back.
    for (int level = 0; !node->leaf; ++level) {
        const int shift = 7 - level;
        // Red 200, green 100, blue 50 have top bits 1, 0, 0 and take child 4 at level 0.
        const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        if (!node->children[index]) node->children[index] = MakeNode(level + 1);
        node = node->children[index];
    }
    ++node->pixels;
    node->red += red;
    node->green += green;
    node->blue += blue;
    while (m_leafCount > uint32_t(m_colorCount) && Reduce()) {}
}

bool COctreePalette::Reduce() {
    int level = m_depth - 1;
    while (level > 0 && !m_levels[size_t(level)]) --level;
    // No inner node lies deeper than this one, so its children are all leaves.
    Node* node = level >= 0 ? m_levels[size_t(level)] : nullptr;
    if (!node) return false;
    m_levels[size_t(level)] = node->next;
    int children = 0;
    for (Node*& child : node->children) {
        if (!child) continue;
        node->pixels += child->pixels;
        node->red += child->red;
        node->green += child->green;
        node->blue += child->blue;
        Free(child);
        child = nullptr;
        ++children;
    }
    node->leaf = 1;
    // Three leaves folded into one lower the count by 2; a lone child leaves it unchanged, and the
    // loop in Add goes round again.
    m_leafCount -= uint32_t(children - 1);
    return true;
}

void COctreePalette::WriteLeaves(const Node* node, RGBQUAD* palette, int& written) {
    if (!node) return;
    if (node->leaf) {
        if (node->pixels) {
            palette[written] = {BYTE(node->blue / node->pixels), BYTE(node->green / node->pixels),
                                BYTE(node->red / node->pixels), 0};
        }
        ++written;
        return;
    }
    for (const Node* child : node->children) WriteLeaves(child, palette, written);
}

int COctreePalette::Write(RGBQUAD* palette) const {
    if (m_leafCount > uint32_t(m_colorCount)) return 0;
    int written = 0;
    WriteLeaves(m_root, palette, written);
    return written;
}
