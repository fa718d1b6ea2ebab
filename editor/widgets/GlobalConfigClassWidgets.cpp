// The members of GlobalConfigClass that work on forms (qm_editor_widgets).
#include <QFont>
#include <QFontDatabase>
#include <QWidget>

#include "GlobalConfigClass.h"
#include "KyWindowHelpers.h"

void GlobalConfigClass::KyInitializeForm(QWidget* form)
{
    if (!form) return;
    // The desktop's general font is the program's GUI font, chosen on the first form.
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    chooseGUIFontName(reinterpret_cast<const char16_t*>(family.utf16()));
    const KyStuff::String& name = getGUIFontName();
    QFont font = form->font();
    font.setFamily(QString::fromUtf16(name.c_str(), static_cast<qsizetype>(name.getLength())));
    form->setFont(font);
}

void GlobalConfigClass::updateStyles()
{
    if (styleInUse != 0 && !KyUpdateStyles(styleInUse, getDir_Styles().c_str())) styleInUse = 0;
}
