// The behaviours every tree view shares, and the factory.
#include "app/dialogs/ATreeView.h"

#include "app/dialogs/ATreeView_Mac.h"

void ATreeView::SetBounds(const Rect& bounds)
{
    fBounds = bounds;
    if (fBounds.right < fBounds.left)
        fBounds.right = fBounds.left;
    if (fBounds.bottom < fBounds.top)
        fBounds.bottom = fBounds.top;
}

void ATreeView::DeleteChildren(int32_t item)
{
    // The first child is asked for afresh each time, because the deleted one no longer has a link
    // to its sibling. The loop ends only if DeleteItem unlinks the child.
    for (int32_t child = GetNextItem(item, TreeRelation::kFirstChild); child != kNoTreeItem;
         child = GetNextItem(item, TreeRelation::kFirstChild))
        DeleteItem(child);
}

void ATreeView::SetRedraw(bool on)
{
    // Counted rather than switched, so that holds can nest: two calls with off need two with on.
    if (on)
        --fRedrawSuspension;
    else
        ++fRedrawSuspension;
}

bool ATreeView::Init(TbWindowRecord* port)
{
    fPort = port;
    return true;
}

bool ATreeView::Notify(TreeMessage message, TreeNotification* record)
{
    if (fCallback == nullptr)
        return false;
    // The count stays above 0 while the owner's callback runs, and rises further if the callback
    // causes another notification.
    ++fNotificationNesting;
    const bool answer = fCallback(this, message, record);
    --fNotificationNesting;
    return answer;
}

std::unique_ptr<ATreeView> NewTreeViewOfKind(int32_t kind, uint32_t style, intptr_t owner, TreeCallback callback,
    const Rect& bounds, TbWindowRecord* port)
{
    if (kind < 0 || kind > 3)
        return nullptr;
    std::unique_ptr<ATreeView> tree = std::make_unique<ATreeView_Mac>(/*windowsLook=*/kind != 0);
    tree->SetStyle(style);
    tree->SetOwner(owner);
    tree->SetCallback(callback);
    tree->SetBounds(bounds);
    // Init comes last because the drawn tree works out its row height there from the style; a
    // failed Init frees the tree on return.
    if (!tree->Init(port))
        return nullptr;
    return tree;
}
