// Combo boxes filled from option tables (KyWindowHelpers.h, "combo boxes").
//
// The library's headers come first: Qt defines "slots" as a macro, which the containers use as a name.
#include "KyQtText.h"

#include "KyWindowHelpers.h"

#include <QComboBox>

void KyComboBox_Initialize(QComboBox* box, const KyComboBoxOption* table, int value, int def)
{
    if (!box) return;
    box->clear();
    if (!table) return;
    const int wanted = value < 0 ? def : value;
    int selected = -1;
    for (int i = 0; table[i].text && table[i].text[0]; ++i) {
        box->addItem(toQ(table[i].text));
        if (selected < 0 && table[i].value == wanted) selected = i;
    }
    box->setCurrentIndex(selected);
}

int KyComboBox_GetOption(const QComboBox* box, const KyComboBoxOption* table, int def)
{
    if (!box || !table) return def;
    const std::u16string text = toU16(box->currentText());
    for (int i = 0; table[i].text && table[i].text[0]; ++i)
        if (text == table[i].text) return table[i].value;
    return def;
}

const char16_t* KyComboBox_GetOptionStringFromInt(const KyComboBoxOption* table, int value)
{
    if (!table) return nullptr;
    for (int i = 0; table[i].text && table[i].text[0]; ++i)
        if (table[i].value == value) return table[i].text;
    return nullptr;
}
