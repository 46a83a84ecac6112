/*
 * Exercises the balanced binary tree through a small node type whose 16-bit key leads its data.
 * PrivilegeTree supplies the nodes and can be told to run out of them, while the helpers read the
 * tree out in order and verify its shape. The tests cover rotations, lookup, runs of equal keys,
 * removal during iteration and failed node creation. Find, Next and NextSame share one current
 * position in the tree, so the order of calls in a test matters.
 */
#include "framework/core/BinaryTree.h"

#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace BinaryTreeTest_local {

namespace {

// A node like the security layer's privilege records: 8 bytes of data whose
// first 16 bits are the key.
struct Privilege {
    int16_t key;
    int16_t flags;
    int32_t value;
};

// The comparisons cast the other node without checking its type; this holds because the tree gets
// its nodes from PrivilegeTree::NewNode.
class PrivilegeNode : public BinaryTreeNode {
public:
    void GetData(void* out) const override { std::memcpy(out, &fData, sizeof(fData)); }
    void SetData(const void* data) override { std::memcpy(&fData, data, sizeof(fData)); }
    // Writes just the two key bytes and leaves flags and value alone, so a node can carry a key
    // without a full record.
    void SetKey(const void* key) override { std::memcpy(&fData.key, key, sizeof(fData.key)); }
    bool IsLessThan(const BinaryTreeNode& other) const override
    {
        return fData.key < static_cast<const PrivilegeNode&>(other).fData.key;
    }
    bool IsEqualTo(const BinaryTreeNode& other) const override
    {
        return fData.key == static_cast<const PrivilegeNode&>(other).fData.key;
    }

    Privilege fData{};
};

class PrivilegeTree : public BinaryTree {
public:
    BinaryTreeNode* NewNode() override { return fFailNewNode ? nullptr : new PrivilegeNode(); }

    // The key is passed twice, as the search key and inside the record, and the two have to agree.
    // This overload hides the base class's Insert, which the using declaration brings back.
    int16_t Insert(int16_t key, int32_t value)
    {
        Privilege p{key, 0, value};
        return BinaryTree::Insert(&key, &p);
    }
    using BinaryTree::Insert;

    bool fFailNewNode = false;
};

int16_t KeyOf(const BinaryTreeNode* node)
{
    return static_cast<const PrivilegeNode*>(node)->fData.key;
}

// Restarts the shared iteration and runs it to its end, so a position set by an earlier Find or
// Next is lost.
std::vector<int32_t> ValuesInOrder(PrivilegeTree& tree)
{
    std::vector<int32_t> values;
    Privilege p{};
    tree.ResetIteration();
    while (tree.Next(&p) == 0)
        values.push_back(p.value);
    return values;
}

// The height of a subtree, or -1 when a stored balance or a parent link is
// wrong somewhere in it.
int32_t CheckedHeight(const BinaryTreeNode* node)
{
    if (node == nullptr)
        return 0;
    int32_t left = CheckedHeight(node->Left());
    int32_t right = CheckedHeight(node->Right());
    if (left < 0 || right < 0 || left - right != node->Balance() || left - right > 1 || right - left > 1)
        return -1;
    if ((node->Left() != nullptr && node->Left()->Parent() != node)
        || (node->Right() != nullptr && node->Right()->Parent() != node))
        return -1;
    return 1 + std::max(left, right);
}

bool IsBalanced(const PrivilegeTree& tree)
{
    return CheckedHeight(tree.Root()) >= 0;
}

TEST(BinaryTreeTest, AscendingKeysGiveABalancedTree)
{
    PrivilegeTree tree;
    for (int16_t k = 1; k <= 7; ++k)
        ASSERT_EQ(tree.Insert(k, k * 10), 0);
    EXPECT_EQ(tree.GetCount(), 7);
    EXPECT_EQ(tree.Height(), 3);
    // Seven nodes fill three levels exactly, which puts the middle key 4 at the root; without
    // rotations the tree would be a chain of height 7.
    EXPECT_EQ(KeyOf(tree.Root()), 4);
    EXPECT_EQ(ValuesInOrder(tree), (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70}));
}

TEST(BinaryTreeTest, ThreeDescendingKeysRotateOnce)
{
    PrivilegeTree tree;
    for (int16_t k : {int16_t(3), int16_t(2), int16_t(1)})
        tree.Insert(k, k);
    EXPECT_EQ(KeyOf(tree.Root()), 2);
    EXPECT_EQ(tree.Height(), 2);
}

TEST(BinaryTreeTest, DoubleRotationsKeepTheOrder)
{
    // The first two orders bend at the root, left then right and its mirror. In the longer ones
    // the last key lands below an inner grandchild: 25 under 30 makes 30 the root, and 65 under 60
    // makes 60 the root, so the moved node's own child has to be handed over as well.
    const std::vector<int16_t> orders[] = {{3, 1, 2}, {1, 3, 2}, {50, 20, 70, 10, 30, 25}, {50, 20, 70, 80, 60, 65}};
    for (const auto& keys : orders) {
        PrivilegeTree tree;
        for (int16_t k : keys)
            tree.Insert(k, k);
        std::vector<int32_t> sorted(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ValuesInOrder(tree), sorted) << "first key " << keys[0];
        EXPECT_TRUE(IsBalanced(tree)) << "first key " << keys[0];
    }
}

TEST(BinaryTreeTest, FindCopiesTheDataOutAndMakesTheNodeCurrent)
{
    PrivilegeTree tree;
    Privilege p{};
    EXPECT_EQ(tree.Find(&p.key, &p), kCollectionNotFound) << "empty tree";
    for (int16_t k : {int16_t(5), int16_t(2), int16_t(8)})
        tree.Insert(k, k * 100);
    int16_t key = 2;
    ASSERT_EQ(tree.Find(&key, &p), 0);
    EXPECT_EQ(p.value, 200);
    key = 3;
    EXPECT_EQ(tree.Find(&key, &p), kCollectionNotFound);

    key = 5;
    ASSERT_EQ(tree.Find(&key, &p), 0);
    // Keeps the key 5, since changing it in place could break the order of the tree.
    Privilege changed{5, 1, 555};
    tree.UpdateCurrent(&changed);
    ASSERT_EQ(tree.Next(&p), 0);
    EXPECT_EQ(p.value, 800) << "Next goes on from the found node";
    ASSERT_EQ(tree.Find(&key, &p), 0);
    EXPECT_EQ(p.value, 555);
}

TEST(BinaryTreeTest, NextSameWalksTheNodesOfOneKey)
{
    PrivilegeTree tree;
    // Equal keys interleaved with others, so that rotations spread them.
    int32_t value = 0;
    for (int16_t k : {int16_t(4), int16_t(7), int16_t(4), int16_t(1), int16_t(4), int16_t(9), int16_t(4), int16_t(2)})
        tree.Insert(k, ++value);
    int16_t key = 4;
    Privilege p{};
    // Find has to stop at the first of the equal nodes, because NextSame only goes forward;
    // landing further on would lose value 1.
    ASSERT_EQ(tree.Find(&key, &p), 0);
    std::vector<int32_t> same{p.value};
    while (tree.NextSame(&p) == 0)
        same.push_back(p.value);
    EXPECT_EQ(same, (std::vector<int32_t>{1, 3, 5, 7})) << "every node of the key, in insertion order";
    EXPECT_EQ(tree.NextSame(&p), kCollectionNotFound) << "the iteration has ended";
    // The failed NextSame left no current node, so this Next wraps round to key 1 instead of going
    // on to 7.
    ASSERT_EQ(tree.Next(&p), 0);
    EXPECT_EQ(p.key, 1) << "with no current node Next starts at the first";
}

TEST(BinaryTreeTest, RemoveTakesTheNodeOut)
{
    PrivilegeTree tree;
    for (int16_t k = 1; k <= 50; ++k)
        tree.Insert(k, k);
    int16_t absent = 99;
    EXPECT_EQ(tree.Remove(&absent), kCollectionNotFound);
    EXPECT_EQ(tree.GetCount(), 50);

    std::vector<int32_t> expected;
    for (int16_t k = 1; k <= 50; ++k) {
        // Takes out the 16 multiples of 3 and leaves 34 keys. The shape is checked after each
        // step, so a failure names the key that caused it.
        if (k % 3 == 0) {
            ASSERT_EQ(tree.Remove(&k), 0) << "key " << k;
            Privilege p{};
            EXPECT_EQ(tree.Find(&k, &p), kCollectionNotFound) << "key " << k;
        } else {
            expected.push_back(k);
        }
        EXPECT_TRUE(IsBalanced(tree)) << "after key " << k;
    }
    EXPECT_EQ(tree.GetCount(), int32_t(expected.size()));
    EXPECT_EQ(ValuesInOrder(tree), expected);

    // Emptying the tree key by key also covers removal of the last node, after which the root has
    // to be null.
    for (int32_t v : expected) {
        int16_t k = int16_t(v);
        ASSERT_EQ(tree.Remove(&k), 0) << "key " << k;
    }
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.Root(), nullptr);
}

TEST(BinaryTreeTest, RemovingTheCurrentNodeLetsTheIterationGoOn)
{
    PrivilegeTree tree;
    for (int16_t k = 1; k <= 6; ++k)
        tree.Insert(k, k);
    std::vector<int32_t> seen;
    Privilege p{};
    tree.ResetIteration();
    while (tree.Next(&p) == 0) {
        seen.push_back(p.value);
        if (p.key % 2 == 0) {
            // p is a copy, so its key stays readable once the node is gone. The tree has to keep
            // its place across the removal, or the key after each even one would be skipped or
            // repeated.
            EXPECT_EQ(tree.Remove(&p.key), 0);
        }
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ValuesInOrder(tree), (std::vector<int32_t>{1, 3, 5}));
}

TEST(BinaryTreeTest, NoNodeMeansNoMemory)
{
    PrivilegeTree tree;
    tree.Insert(1, 1);
    tree.fFailNewNode = true;
    EXPECT_EQ(tree.Insert(2, 2), kTbMemFullErr);
    int16_t key = 1;
    Privilege p{};
    // Key 1 is present, yet the lookup reports a memory error: Find and Remove also need a node
    // from NewNode before they can search. Neither failure may change the count.
    EXPECT_EQ(tree.Find(&key, &p), kTbMemFullErr);
    EXPECT_EQ(tree.Remove(&key), kTbMemFullErr);
    EXPECT_EQ(tree.GetCount(), 1);
}

} // namespace

} // namespace BinaryTreeTest_local
