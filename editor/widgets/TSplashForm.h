// TSplashForm: the editor's splash window, shown while the editor starts: a fixed, borderless
// window centred on the screen with the program's name, the copyright line, a link to the maker's
// web site and a status line (setSplashStatus). Dragging it with the left button moves it.
//
// SplashForm is the one splash window, null when there is none. CreateSplashForm makes it only
// when the interface flag word Flags5 asks for it (bit 0x100), none exists and the start is not
// minimised; the main window's first idle stage closes it (CloseSplashForm).
//
// Include the library's headers before this one (Qt defines "slots" as a macro).
#pragma once

#include <QWidget>

class QLabel;

class TSplashForm : public QWidget {
public:
    explicit TSplashForm(QWidget* owner = nullptr);

    QLabel* LoadingLabel = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* HomePageLinkLabel = nullptr;
    QLabel* StatusLabel = nullptr;

    // The copyright line, shortened with an ellipsis to the window's width.
    void setCopyright(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideCopyright();

    QString copyrightText;
    QPoint dragOffset;
};

extern TSplashForm* SplashForm;

// The caption of the splash window.
inline constexpr const char16_t* SplashCaption = u"Quillmark Orvane 2022 (v22.0300)";

void CreateSplashForm();
void CloseSplashForm();
