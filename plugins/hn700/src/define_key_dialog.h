// "Define Function Key..." (dialog 107, window class "DEFINE"): the text of one function key,
// typed or clicked together from the terminal's special keys on a picture of the terminal,
// shown in the PC's font and as the terminal's display shows it.
#pragma once

#include "ui/dialog.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;

namespace hn700 {

// The request of one function key: letter, "F", digit, length character, 15 text bytes, 0.
using FunctionKeyRequest = std::array<std::uint8_t, 20>;

struct HotSpot {
    int x, y;
    std::uint8_t code;
};
// The special keys on the 160 by 340 key picture, in the order of their commands.
extern const HotSpot kHotSpots[9];

// The key picture (bitmap 104), 160 by 340 pixels, its special keys at the hot spots.
QImage KeyPicture();

// Fills bytes 4 to 19 from text (at most 15 bytes): blanks after it, the length character at
// byte 3, 0 at byte 19.
void CompleteRequest(FunctionKeyRequest& request, const QByteArray& text);

class DefineKeyDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum : int { IdKeyName = 3001, IdText = 3002, kCmdHotSpot = 4000 };

    explicit DefineKeyDialog(FunctionKeyRequest& request, QWidget* parent = nullptr);

    void command(int id) override;

    // The lay-out for a client area of width by height pixels (run at the first paint).
    void layOut(int width, int height);
    bool laidOut() const { return laidOut_; }
    const std::array<QPoint, 9>& hotSpots() const { return spots_; }
    QRect pictureRect() const { return picture_; }
    QRect previewRect() const { return preview_; }
    QByteArray text() const { return text_; }
    QLineEdit* edit() const { return edit_; }
    // The preview as it is drawn into its box.
    QImage previewImage() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void readText();

    FunctionKeyRequest& request_;
    QLineEdit* edit_ = nullptr;
    QLabel* windowsLabel_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
    QImage keys_;
    bool laidOut_ = false;
    std::array<QPoint, 9> spots_{};
    QRect picture_, preview_;
    QByteArray text_;
};

}  // namespace hn700
