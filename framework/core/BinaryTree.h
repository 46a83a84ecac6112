// An ordered collection as a balanced (AVL) binary tree of nodes that a
// subclass defines with its own key and data. Equal keys are allowed and kept
// in insertion order; Find and Remove address the first node of a key in
// order. One iteration cursor (the current node) walks the tree in key order.
#pragma once

#include "framework/core/VObject.h"

// Results of the ordered collections besides 0 and kTbMemFullErr.
constexpr int16_t kCollectionNotFound = -1000;   // no such key, or the end of an iteration

class OrderdByKeyCollection : public VObject {
public:
    OrderdByKeyCollection() = default;

    OrderdByKeyCollection(const OrderdByKeyCollection&) = delete;
    OrderdByKeyCollection& operator=(const OrderdByKeyCollection&) = delete;

    [[nodiscard]] virtual int16_t Insert(const void* key, const void* data) = 0;
    [[nodiscard]] virtual int16_t Remove(const void* key) = 0;
    // data is in/out: the searched node is built from the key and data, and
    // the found node's data is copied out.
    [[nodiscard]] virtual int16_t Find(const void* key, void* data) = 0;
    virtual void UpdateCurrent(const void* data) = 0;
    virtual void ResetIteration() = 0;
    [[nodiscard]] virtual int16_t Next(void* data) = 0;
    [[nodiscard]] virtual int16_t NextSame(void* data) = 0;
    virtual int32_t GetCount() const = 0;
};

// A node: the tree's links and balance, then the subclass's key and data.
class BinaryTreeNode : public VObject {
public:
    BinaryTreeNode() = default;

    BinaryTreeNode(const BinaryTreeNode&) = delete;
    BinaryTreeNode& operator=(const BinaryTreeNode&) = delete;

    virtual void GetData(void* out) const = 0;
    virtual void SetData(const void* data) = 0;
    // Called by nothing in the tree itself; a hook for subclasses.
    virtual void Hook() {}
    virtual void SetKey(const void* key) = 0;
    virtual bool IsLessThan(const BinaryTreeNode& other) const = 0;
    virtual bool IsEqualTo(const BinaryTreeNode& other) const = 0;

    // The links, for inspection.
    const BinaryTreeNode* Left() const { return fLeft; }
    const BinaryTreeNode* Right() const { return fRight; }
    const BinaryTreeNode* Parent() const { return fParent; }
    int16_t Balance() const { return fBalance; }

private:
    friend class BinaryTree;

    BinaryTreeNode* fLeft = nullptr;
    BinaryTreeNode* fRight = nullptr;
    BinaryTreeNode* fParent = nullptr;
    int16_t fBalance = 0;   // +1 left subtree higher, 0 equal, -1 right subtree higher
};

class BinaryTree : public OrderdByKeyCollection {
public:
    BinaryTree();
    // Deletes every node.
    ~BinaryTree() override;

    // 0, or kTbMemFullErr when no node could be made.
    [[nodiscard]] int16_t Insert(const void* key, const void* data) override;
    // Removes the first node of the key: 0, kCollectionNotFound, or
    // kTbMemFullErr when the search node could not be made. When it was the
    // current node, its predecessor becomes current, so that Next goes on
    // with its successor.
    [[nodiscard]] int16_t Remove(const void* key) override;
    // 0 with the first node of the key made current, or kCollectionNotFound.
    [[nodiscard]] int16_t Find(const void* key, void* data) override;
    void UpdateCurrent(const void* data) override;
    void ResetIteration() override;
    // The successor of the current node, or the first node without one;
    // kCollectionNotFound (no current node) after the last.
    [[nodiscard]] int16_t Next(void* data) override;
    // As Next, only while the successor's key equals the current node's.
    [[nodiscard]] int16_t NextSame(void* data) override;
    int32_t GetCount() const override;

    // A new node of the subclass's kind; null when memory is short.
    virtual BinaryTreeNode* NewNode() = 0;

    // Height of the tree (0 when empty), and the root, for inspection.
    int32_t Height() const;
    const BinaryTreeNode* Root() const { return fRoot; }

private:
    BinaryTreeNode* FindFirst(const BinaryTreeNode& probe) const;
    void Replace(BinaryTreeNode* node, BinaryTreeNode* replacement);
    BinaryTreeNode* RotateLeft(BinaryTreeNode* node);
    BinaryTreeNode* RotateRight(BinaryTreeNode* node);
    BinaryTreeNode* Rebalance(BinaryTreeNode* node);
    void Unlink(BinaryTreeNode* node);
    void RetraceAfterRemoval(BinaryTreeNode* parent, bool fromLeft);
    static BinaryTreeNode* Leftmost(BinaryTreeNode* node);
    static BinaryTreeNode* Successor(BinaryTreeNode* node);
    static BinaryTreeNode* Predecessor(BinaryTreeNode* node);
    static void DeleteSubtree(BinaryTreeNode* node);
    static int32_t HeightOf(const BinaryTreeNode* node);

    BinaryTreeNode* fRoot;
    BinaryTreeNode* fCurrent;
    int32_t fCount;
};
