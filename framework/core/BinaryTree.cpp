/*
 * Keeps nodes in a height-balanced binary search tree that allows equal keys and remembers one
 * current node for iteration. The node objects come from NewNode and do the comparing and the
 * storing of key and data, while the tree handles links, balances and the count. Insert and Remove
 * change the links, then walk up the parent pointers adjusting balances, and rotate where one
 * reaches 2 or -2. Find, Next, NextSame and Remove share the current node: Find sets it, the two
 * steps move it on, and Remove moves it back if its node goes.
 */
#include "framework/core/BinaryTree.h"

#include "platform/toolbox/TbTypes.h"

#include <memory>

BinaryTree::BinaryTree()
    : fRoot(nullptr)
    , fCurrent(nullptr)
    , fCount(0)
{
}

BinaryTree::~BinaryTree()
{
    DeleteSubtree(fRoot);
}

void BinaryTree::DeleteSubtree(BinaryTreeNode* node)
{
    if (node == nullptr)
        return;
    // The children go first, since their links are read from the node before it is deleted.
    DeleteSubtree(node->fLeft);
    DeleteSubtree(node->fRight);
    delete node;
}

int32_t BinaryTree::GetCount() const
{
    return fCount;
}

// Counts levels by visiting the whole subtree; the stored balances are not used. An empty subtree
// has height 0, a leaf 1.
int32_t BinaryTree::HeightOf(const BinaryTreeNode* node)
{
    if (node == nullptr)
        return 0;
    int32_t left = HeightOf(node->fLeft);
    int32_t right = HeightOf(node->fRight);
    return 1 + (left > right ? left : right);
}

int32_t BinaryTree::Height() const
{
    return HeightOf(fRoot);
}

// --- navigation ---

BinaryTreeNode* BinaryTree::Leftmost(BinaryTreeNode* node)
{
    while (node != nullptr && node->fLeft != nullptr)
        node = node->fLeft;
    return node;
}

BinaryTreeNode* BinaryTree::Successor(BinaryTreeNode* node)
{
    if (node->fRight != nullptr)
        return Leftmost(node->fRight);
    // Without a right subtree, the next node is the first ancestor reached from its left side.
    // Climbing past the root gives null: the node was the last.
    BinaryTreeNode* parent = node->fParent;
    while (parent != nullptr && node == parent->fRight) {
        node = parent;
        parent = parent->fParent;
    }
    return parent;
}

BinaryTreeNode* BinaryTree::Predecessor(BinaryTreeNode* node)
{
    if (node->fLeft != nullptr) {
        node = node->fLeft;
        while (node->fRight != nullptr)
            node = node->fRight;
        return node;
    }
    BinaryTreeNode* parent = node->fParent;
    while (parent != nullptr && node == parent->fLeft) {
        node = parent;
        parent = parent->fParent;
    }
    return parent;
}

// The first node in key order whose key equals the probe's.
BinaryTreeNode* BinaryTree::FindFirst(const BinaryTreeNode& probe) const
{
    BinaryTreeNode* found = nullptr;
    BinaryTreeNode* node = fRoot;
    while (node != nullptr) {
        if (node->IsEqualTo(probe)) {
            // An equal node may have further equals before it, so the search notes this one and
            // goes on to the left. A later match overwrites it, and the last one noted is the
            // first in key order.
            found = node;
            node = node->fLeft;
        } else if (node->IsLessThan(probe)) {
            node = node->fRight;
        } else {
            node = node->fLeft;
        }
    }
    return found;
}

// --- rotations ---

void BinaryTree::Replace(BinaryTreeNode* node, BinaryTreeNode* replacement)
{
    // Changes only the link from above and the replacement's parent pointer. The children of both
    // nodes are the caller's to relink.
    BinaryTreeNode* parent = node->fParent;
    if (replacement != nullptr)
        replacement->fParent = parent;
    if (parent == nullptr)
        fRoot = replacement;
    else if (parent->fLeft == node)
        parent->fLeft = replacement;
    else
        parent->fRight = replacement;
}

// The balances after a rotation follow from the two nodes' balances before
// it (balance = left height - right height), whatever the case.
BinaryTreeNode* BinaryTree::RotateLeft(BinaryTreeNode* node)
{
    BinaryTreeNode* pivot = node->fRight;
    node->fRight = pivot->fLeft;
    if (pivot->fLeft != nullptr)
        pivot->fLeft->fParent = node;
    Replace(node, pivot);
    pivot->fLeft = node;
    node->fParent = pivot;

    int32_t b = node->fBalance;
    int32_t p = pivot->fBalance;
    // With b = -2 and p = -1 both balances become 0. With p = 0, which only a removal brings
    // about, they become -1 and 1 and the subtree keeps its height.
    int32_t newB = b + 1 - (p < 0 ? p : 0);
    int32_t newP = p + 1 + (newB > 0 ? newB : 0);
    node->fBalance = int16_t(newB);
    pivot->fBalance = int16_t(newP);
    return pivot;
}

BinaryTreeNode* BinaryTree::RotateRight(BinaryTreeNode* node)
{
    BinaryTreeNode* pivot = node->fLeft;
    node->fLeft = pivot->fRight;
    if (pivot->fRight != nullptr)
        pivot->fRight->fParent = node;
    Replace(node, pivot);
    pivot->fRight = node;
    node->fParent = pivot;

    int32_t b = node->fBalance;
    int32_t p = pivot->fBalance;
    int32_t newB = b - 1 - (p > 0 ? p : 0);
    int32_t newP = p - 1 + (newB < 0 ? newB : 0);
    node->fBalance = int16_t(newB);
    pivot->fBalance = int16_t(newP);
    return pivot;
}

// Restores the balance of a node whose balance reached +2 or -2, by a
// single or double rotation; answers the subtree's new root.
BinaryTreeNode* BinaryTree::Rebalance(BinaryTreeNode* node)
{
    if (node->fBalance > 0) {
        // A left child leaning right is first turned left, or the single rotation would only move
        // the excess to the other side. The pivot may pass through 2 on the way: balances 2 and -1
        // over an inner node of 1 give the pivot 2, and the second rotation then leaves -1 and 0.
        if (node->fLeft->fBalance < 0)
            RotateLeft(node->fLeft);
        return RotateRight(node);
    }
    if (node->fRight->fBalance > 0)
        RotateRight(node->fRight);
    return RotateLeft(node);
}

// --- insertion and removal ---

int16_t BinaryTree::Insert(const void* key, const void* data)
{
    BinaryTreeNode* node = NewNode();
    if (node == nullptr)
        return kTbMemFullErr;
    // The key last: a node may keep its key inside its data.
    node->SetData(data);
    node->SetKey(key);
    ++fCount;
    if (fRoot == nullptr) {
        fRoot = node;
        return 0;
    }
    BinaryTreeNode* parent = fRoot;
    for (;;) {
        // An equal key goes right, so duplicates stay in order of insertion. The reference names
        // the parent's own link, so assigning to it hangs the new node there.
        BinaryTreeNode*& child = node->IsLessThan(*parent) ? parent->fLeft : parent->fRight;
        if (child == nullptr) {
            child = node;
            break;
        }
        parent = child;
    }
    node->fParent = parent;

    // Up from the new leaf while the subtree that received it grew.
    BinaryTreeNode* child = node;
    while (parent != nullptr) {
        parent->fBalance = int16_t(parent->fBalance + (child == parent->fLeft ? 1 : -1));
        // The leaf filled the shorter side, so this subtree is no higher than before and nothing
        // above changes.
        if (parent->fBalance == 0)
            break;
        if (parent->fBalance == 2 || parent->fBalance == -2) {
            // One rebalancing is enough: it brings the subtree back to its height before the
            // insertion.
            Rebalance(parent);
            break;
        }
        child = parent;
        parent = parent->fParent;
    }
    return 0;
}

// Up from where a subtree lost height (on the left side of parent when
// fromLeft), while the height keeps falling.
void BinaryTree::RetraceAfterRemoval(BinaryTreeNode* parent, bool fromLeft)
{
    while (parent != nullptr) {
        parent->fBalance = int16_t(parent->fBalance + (fromLeft ? -1 : 1));
        // The node was even before, so its other side still sets the height and the ancestors see
        // no change.
        if (parent->fBalance == 1 || parent->fBalance == -1)
            return;
        BinaryTreeNode* subtree = parent;
        if (parent->fBalance != 0) {
            subtree = Rebalance(parent);
            // A new root that is not even means the rotation kept the height, so the climb ends.
            // At 0 the subtree is one level lower and the parent must be told.
            if (subtree->fBalance != 0)
                return;
        }
        BinaryTreeNode* above = subtree->fParent;
        if (above == nullptr)
            return;
        // The side is read afresh from the parent's link, which a rotation has already pointed at
        // the subtree's new root.
        fromLeft = above->fLeft == subtree;
        parent = above;
    }
}

void BinaryTree::Unlink(BinaryTreeNode* node)
{
    if (node->fLeft != nullptr && node->fRight != nullptr) {
        // The successor (leftmost of the right subtree) takes the node's place.
        BinaryTreeNode* heir = Leftmost(node->fRight);
        BinaryTreeNode* retraceFrom;
        bool fromLeft;
        if (heir->fParent == node) {
            // The heir is the node's own right child and keeps its right subtree. It moves up one
            // level, so its new right side is what lost height.
            retraceFrom = heir;
            fromLeft = false;
        } else {
            retraceFrom = heir->fParent;
            fromLeft = true;
            // The heir, being leftmost, has no left child, so its right child can take its old
            // place.
            retraceFrom->fLeft = heir->fRight;
            if (heir->fRight != nullptr)
                heir->fRight->fParent = retraceFrom;
            heir->fRight = node->fRight;
            node->fRight->fParent = heir;
        }
        heir->fLeft = node->fLeft;
        node->fLeft->fParent = heir;
        // The heir takes over the balance of the place it fills. This must come before the
        // retrace, which adjusts that balance if the loss of height climbs this far.
        heir->fBalance = node->fBalance;
        Replace(node, heir);
        RetraceAfterRemoval(retraceFrom, fromLeft);
    } else {
        BinaryTreeNode* child = node->fLeft != nullptr ? node->fLeft : node->fRight;
        BinaryTreeNode* parent = node->fParent;
        // Read before Replace, which overwrites the parent's link to the node.
        bool fromLeft = parent != nullptr && parent->fLeft == node;
        Replace(node, child);
        RetraceAfterRemoval(parent, fromLeft);
    }
    node->fLeft = node->fRight = node->fParent = nullptr;
    node->fBalance = 0;
}

int16_t BinaryTree::Remove(const void* key)
{
    if (fRoot == nullptr)
        return kCollectionNotFound;
    // A node of the subclass's kind, built only to compare keys with.
    std::unique_ptr<BinaryTreeNode> probe(NewNode());
    if (probe == nullptr)
        return kTbMemFullErr;
    probe->SetKey(key);
    BinaryTreeNode* node = FindFirst(*probe);
    if (node == nullptr)
        return kCollectionNotFound;
    // Stepping back before the unlinking, while the links still hold, lets the following Next give
    // the node after the removed one. If the first node goes, the current becomes null and Next
    // starts at the new first.
    if (fCurrent == node)
        fCurrent = Predecessor(node);
    Unlink(node);
    delete node;
    --fCount;
    return 0;
}

// --- search and iteration ---

int16_t BinaryTree::Find(const void* key, void* data)
{
    if (fRoot == nullptr)
        return kCollectionNotFound;
    std::unique_ptr<BinaryTreeNode> probe(NewNode());
    if (probe == nullptr)
        return kTbMemFullErr;
    // The caller's data goes into the probe before the key and is overwritten with the found
    // node's data on success. When nothing matches, the current node stays as it was.
    if (data != nullptr)
        probe->SetData(data);
    probe->SetKey(key);
    BinaryTreeNode* found = FindFirst(*probe);
    if (found == nullptr)
        return kCollectionNotFound;
    // This is the first of the equal nodes, so repeated NextSame calls reach the others in turn.
    fCurrent = found;
    if (data != nullptr)
        found->GetData(data);
    return 0;
}

void BinaryTree::UpdateCurrent(const void* data)
{
    // The node is not moved, so where a key lies inside the data, the new data must keep the
    // node's place in the order.
    if (fCurrent != nullptr)
        fCurrent->SetData(data);
}

void BinaryTree::ResetIteration()
{
    fCurrent = nullptr;
}

int16_t BinaryTree::Next(void* data)
{
    // No current node means start at the first, so a Next after the one that reported the end
    // begins again. An empty tree gives null here.
    BinaryTreeNode* next = fCurrent != nullptr ? Successor(fCurrent) : Leftmost(fRoot);
    fCurrent = next;
    if (next == nullptr)
        return kCollectionNotFound;
    if (data != nullptr)
        next->GetData(data);
    return 0;
}

int16_t BinaryTree::NextSame(void* data)
{
    if (fCurrent == nullptr)
        return kCollectionNotFound;
    BinaryTreeNode* next = Successor(fCurrent);
    if (next == nullptr || !next->IsEqualTo(*fCurrent)) {
        // Leaving the run of equal keys clears the current node, so a Next after this starts from
        // the first node, not from the end of the run.
        fCurrent = nullptr;
        return kCollectionNotFound;
    }
    fCurrent = next;
    if (data != nullptr)
        next->GetData(data);
    return 0;
}
