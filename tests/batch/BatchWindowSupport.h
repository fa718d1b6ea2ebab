// The Batch Wizard window offscreen for the tests of its list page, list files and dialogs: a
// sandboxed program, the window shown, file dialogs answered by a script, and the view's rows.
#pragma once

#include <string>
#include <vector>

#include "BatchTestSupport.h"
#include "BatchWizardJobClass.h"
#include "KyBatchTargetModel.h"
#include "KyQtText.h"
#include "TBatchWizardForm.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

namespace batchtest {

class BatchWindowTest : public BatchSandbox {
protected:
    void SetUp() override
    {
        BatchSandbox::SetUp();
        form = new TBatchWizardForm(nullptr);
        form->resize(900, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        dialogs = std::make_unique<ScriptedDialogs>();
    }
    void TearDown() override
    {
        dialogs.reset();
        delete form;
        BatchSandbox::TearDown();
    }
    BatchWizTargetList& list() { return *form->listTargets(); }
    // Adds a target as the window's commands do (flags: addTarget's request).
    BatchWizTargetClass* add(const std::string& text, unsigned int request)
    {
        return BatchWizardJobClass::addTarget(nullptr, &list(), w(text).c_str(), request);
    }
    // The texts of a column in the view's row order.
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> out;
        const QAbstractItemModel* model = form->TargetListView->model();
        for (int r = 0; r < model->rowCount(); ++r) out.push_back(model->index(r, c).data().toString().toStdString());
        return out;
    }
    std::vector<std::string> arrayOrder()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < list().size(); ++i) out.push_back(u8(list().at(i)->target));
        return out;
    }
    void selectRows(const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = form->TargetListView->selectionModel();
        selection->clearSelection();
        for (const int r : rows)
            selection->select(form->targetModel->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::vector<int> selectedRows() const
    {
        std::vector<int> out;
        for (const QModelIndex& index : form->TargetListView->selectionModel()->selectedRows()) out.push_back(index.row());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string status() const { return form->BatchWizardStatusBar->currentMessage().toStdString(); }
    std::string title() const { return form->windowTitle().toStdString(); }

    TBatchWizardForm* form = nullptr;
    std::unique_ptr<ScriptedDialogs> dialogs;
};

}  // namespace batchtest
