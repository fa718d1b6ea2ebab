// The contents of the browser panel (the dock "WebBrowserPanelSPX"): the top row with the browser
// toolbar (the actions of the tables' "WBToolbar", which the window keeps hidden), the address box
// and its Go button, the page area that holds the browser control, the notice shown where no
// control can be made, and the panel's own status bar.
#pragma once

class QComboBox;
class QDockWidget;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolBar;
class QWidget;

struct KyBrowserPanel {
    // Builds the contents into the dock; fill() takes the table toolbar's actions once laid out.
    explicit KyBrowserPanel(QDockWidget* dock);
    void fill(const QToolBar* tableToolbar);

    QDockWidget* WebBrowserPanelSPX = nullptr;
    QWidget* contents = nullptr;
    QWidget* WBTopPanel = nullptr;
    QWidget* WBToolbarPanel = nullptr;
    QToolBar* WBToolbar = nullptr;
    QWidget* WBAddressBarPanel = nullptr;
    QComboBox* WBOpenCombo = nullptr;
    QWidget* WBGoButtonPanel = nullptr;
    QPushButton* WBGoButton = nullptr;
    QWidget* WBMainPanel = nullptr;
    // Says why there is no browser control (hidden while there is one).
    QLabel* WBUnavailableLabel = nullptr;
    QStatusBar* WBStatusBar = nullptr;
};
