// Helpers of the tests of the main window's document tabs, change marks and reopening: documents
// written into the sandbox, the texts of a tab row, the open-documents list stored as the last run
// stored it, and a window shown and active so that its shortcuts reach it.
#pragma once

#include "MainWindowTestSupport.h"
#include "KyEditDocument.h"
#include "KyEditView.h"
#include "KyRegistryExW.h"
#include "StringArrayStore.h"
#include "fileinfoclass.h"
#include "tabinfoclass.h"

#include "KyEditorPane.h"
#include "KyStatusBar.h"

#include <QTabBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace mwtest {

class DocumentTabsTest : public MainWindowTest {
protected:
    // Writes a document into the sandbox's "docs" folder; its full path.
    std::u16string writeDocument(const std::string& name, const std::string& text)
    {
        const std::filesystem::path folder = sandbox.sandbox.root / "docs";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return KyWide::fromUtf8(file.string());
    }
    // The window, shown and active (its shortcuts need an active window).
    void makeShownForm()
    {
        form = std::make_unique<TQMVQEForm>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The open-documents list as the last run left it: (path, code page or -1) in tab order.
    static void storeLastOpenFiles(const std::vector<std::pair<std::u16string, int>>& entries)
    {
        StringArrayStore list;
        for (const auto& [path, codePage] : entries) {
            StrStore text(path.c_str());
            long long at = -1;
            list.addStringEx2(text.c_str(), 1, &at, 0x60);
            if (codePage > 0) list.setIntOption(at, 0, codePage);
        }
        KyRegistryExW registry;
        ASSERT_TRUE(list.writeToRegistry(&registry, HKEY_CURRENT_USER, KyFileFeature::LastOpenFilesKey, -2, 1));
    }
    static void storeReopeningGuard(int value)
    {
        KyRegistryExW registry;
        ASSERT_TRUE(registry.OpenKey(KyFileFeature::EditorKey, true));
        registry.WriteInteger(KyFileFeature::ReopeningLastDocsValue, value);
        registry.CloseKey();
    }
    // The guard's stored value; -1 while there is none.
    static int reopeningGuard()
    {
        int value = -1;
        if (!coretest::readSetting(KyFileFeature::EditorKey, KyFileFeature::ReopeningLastDocsValue, value)) return -1;
        return value;
    }

    QTabBar* tabs(int pane) const { return pane == 1 ? form->pane1->tabs : form->pane2->tabs; }
    static std::vector<std::string> tabTexts(const QTabBar* row)
    {
        std::vector<std::string> out;
        for (int i = 0; i < row->count(); ++i) out.push_back(row->tabText(i).toStdString());
        return out;
    }
    fileinfoclass* documentAt(int pane, int index) const
    {
        return tabinfoclass::getFileInfoClassPtr(tabs(pane), index);
    }
    std::string caption() const { return form->windowTitle().toStdString(); }
    std::string changedPanel() const { return form->HTMLStatusBar->panelText(2).toStdString(); }
    std::string messagePanel() const { return form->HTMLStatusBar->panelText(3).toStdString(); }
    // Boxes shown so far, as "caption: text".
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& box : sandbox.boxes.boxes)
            out.push_back(coretest::u8(box.caption) + ": " + coretest::u8(box.text));
        return out;
    }
};

}  // namespace mwtest
