// The Database Properties run as the dialog layer's form of the program's
// resource file: its pages, switched by the page buttons on its left, and the
// settings as texts of its variables; the looks they change are applied to
// the open windows at once.
#pragma once

#include "app/shell/DatabaseProperties.h"

#include <string>

class DatabasePropertiesDialog : public DatabasePropertiesDelegate {
public:
    bool RunDialog(DatabasePropertiesValues* values) override;
    void ShowMessage(const std::string& text) override;
    bool ConfirmComparisonChange(const std::string& text) override;
    bool AskKeyCombination(KeyCombination* k) override;
    void ApplyLooks() override;
};
