// CList: MFC's doubly linked list template. Nodes come from blocks of
// `blockSize` nodes (10 unless given) and go back to a free list, so a list
// that shrinks and grows reuses them; all blocks go with RemoveAll.
// Serialize archives the count, then each element through SerializeElements.
#pragma once
#include <memory>
#include <new>
#include <utility>
#include <vector>
#include "afxarchive.h"

// Implements a doubly linked list over pooled nodes. A POSITION is the address of a node under an
// opaque type, and the empty struct exists only to give that pointer a type of its own. Adding
// takes a node from the free list, allocating a block when it is empty; removing puts the node
// back, and removing the last element releases the blocks. Nodes never move, so a position stays
// good until its own element is removed or the list is cleared.
struct __POSITION {};
typedef __POSITION* POSITION;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    // On the free list only next is meaningful; data is raw memory until NewNode constructs an
    // element in it.
    struct CNode {
        CNode* next;
        CNode* prev;
        TYPE data;
    };

public:
    // A size of zero or less falls back to 10, since a block without nodes would leave NewNode
    // with a null free list.
    explicit CList(INT_PTR blockSize = 10) : m_blockSize(blockSize > 0 ? blockSize : 10) {}
    ~CList() override { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const noexcept { return m_count; }
    INT_PTR GetSize() const noexcept { return m_count; }
    BOOL IsEmpty() const noexcept { return m_count == 0; }

    // The head and tail accessors, like RemoveHead and RemoveTail, do not check for an empty list;
    // callers test IsEmpty first.
    TYPE& GetHead() { return m_head->data; }
    const TYPE& GetHead() const { return m_head->data; }
    TYPE& GetTail() { return m_tail->data; }
    const TYPE& GetTail() const { return m_tail->data; }

    POSITION AddHead(ARG_TYPE element) {
        // NewNode sets the new node's own links. The next statement sets the link back to it: the
        // old head's prev, or m_tail when the list was empty, so a single node is both head and
        // tail.
        CNode* node = NewNode(nullptr, m_head, element);
        (m_head ? m_head->prev : m_tail) = node;
        m_head = node;
        return Position(node);
    }
    POSITION AddTail(ARG_TYPE element) {
        CNode* node = NewNode(m_tail, nullptr, element);
        (m_tail ? m_tail->next : m_head) = node;
        m_tail = node;
        return Position(node);
    }
    TYPE RemoveHead() {
        // Copied out first, because RemoveAt destroys the element and may free its block.
        TYPE element = m_head->data;
        RemoveAt(Position(m_head));
        return element;
    }
    TYPE RemoveTail() {
        TYPE element = m_tail->data;
        RemoveAt(Position(m_tail));
        return element;
    }
    void RemoveAt(POSITION position) {
        // Each side's link is patched in the neighbour, or in m_head or m_tail where there is
        // none; for a single node both ends become null.
        CNode* node = Node(position);
        (node->prev ? node->prev->next : m_head) = node->next;
        (node->next ? node->next->prev : m_tail) = node->prev;
        FreeNode(node);
    }
    void RemoveAll() {
        // The blocks are raw bytes that run no element destructors, so each live element is
        // destroyed here before the memory goes.
        for (CNode* node = m_head; node; node = node->next) node->data.~TYPE();
        m_head = m_tail = m_free = nullptr;
        m_count = 0;
        m_blocks.clear();
    }

    POSITION GetHeadPosition() const noexcept { return Position(m_head); }
    POSITION GetTailPosition() const noexcept { return Position(m_tail); }
    // Answers the element at the position and moves the position on. After the last element it
    // becomes null, which ends the usual loop; a null position must not be passed in.
    TYPE& GetNext(POSITION& position) { return Step(position, Node(position)->next); }
    const TYPE& GetNext(POSITION& position) const { return Step(position, Node(position)->next); }
    TYPE& GetPrev(POSITION& position) { return Step(position, Node(position)->prev); }
    const TYPE& GetPrev(POSITION& position) const { return Step(position, Node(position)->prev); }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION position, ARG_TYPE element) { Node(position)->data = element; }
    // Null when the index is outside the list.
    POSITION FindIndex(INT_PTR index) const noexcept {
        // With three elements, index 2 walks two links from the head and index 3 answers null.
        if (index < 0 || index >= m_count) return nullptr;
        CNode* node = m_head;
        while (index--) node = node->next;
        return Position(node);
    }

    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            ar.WriteCount(DWORD_PTR(m_count));
            for (CNode* node = m_head; node; node = node->next) SerializeElements<TYPE>(ar, &node->data, 1);
            return;
        }
        // Loading appends to what the list already holds; it does not clear it first.
        for (DWORD_PTR count = ar.ReadCount(); count; --count) {
            TYPE element{};
            SerializeElements<TYPE>(ar, &element, 1);
            AddTail(element);
        }
    }

private:
    static POSITION Position(CNode* node) noexcept { return reinterpret_cast<POSITION>(node); }
    static CNode* Node(POSITION position) noexcept { return reinterpret_cast<CNode*>(position); }
    static TYPE& Step(POSITION& position, CNode* to) {
        CNode* node = Node(position);
        position = Position(to);
        return node->data;
    }

    CNode* NewNode(CNode* prev, CNode* next, ARG_TYPE element) {
        if (!m_free) AddBlock();
        CNode* node = m_free;
        // Constructed before the node leaves the free list: if the copy throws, the list, the
        // count and the free list are unchanged.
        new (&node->data) TYPE(element);
        m_free = node->next;
        node->prev = prev;
        node->next = next;
        ++m_count;
        return node;
    }
    void FreeNode(CNode* node) noexcept {
        node->data.~TYPE();
        node->next = m_free;
        m_free = node;
        // RemoveAt has already unlinked the node, so m_head is null here and RemoveAll only
        // releases the blocks without destroying the element twice.
        if (--m_count == 0) RemoveAll();
    }
    // One more block of nodes, all on the free list.
    void AddBlock() {
        auto block = std::make_unique<Storage[]>(size_t(m_blockSize));
        // Runs backwards so that the block's first node ends up at the front of the free list and
        // nodes are handed out in address order.
        for (INT_PTR i = m_blockSize; i-- > 0;) {
            CNode* node = reinterpret_cast<CNode*>(&block[size_t(i)]);
            node->next = m_free;
            m_free = node;
        }
        m_blocks.push_back(std::move(block));
    }

    struct Storage {
        alignas(CNode) unsigned char bytes[sizeof(CNode)];
    };
    INT_PTR m_blockSize;
    INT_PTR m_count = 0;
    CNode* m_head = nullptr;
    CNode* m_tail = nullptr;
    CNode* m_free = nullptr;
    std::vector<std::unique_ptr<Storage[]>> m_blocks;
};
