/*
 * Edits the text of one function key and shows how the terminal will display it. A click on the
 * drawn terminal is matched against the hot spots and comes back through command(), which appends
 * the key's byte to the edit field; the field's change signal then refreshes the preview. The
 * rectangles are worked out at the first paint, and before that clicks and text changes have no
 * effect on the drawing. OK writes the raw text into the caller's request, and CompleteRequest()
 * later pads it and sets its length.
 */
#include "define_key_dialog.h"

#include "device_font.h"
#include "ui/record_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace hn700 {

// x and y are centres in picture pixels. The index ties three things together: the command
// kCmdHotSpot + k, the name in kKeyNames and the scaled position in spots_, so a reordering here
// must be made in kKeyNames too.
const HotSpot kHotSpots[9] = {
    {42, 125, 0xE0},  {116, 125, 0xF0}, {112, 145, 0x0D}, {112, 165, 0x08}, {92, 224, 0xE1},
    {112, 224, 0xE2}, {92, 243, 0x7F},  {112, 243, 0xE3}, {112, 262, 0xE4},
};

namespace {

constexpr int kMaxText = 15;
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 340;

const char* const kKeyNames[9] = {"Exit", "Menu", "Ent", "BkSp", "<", ">", "Del", "Ins", "Edit"};

}  // namespace

QImage KeyPicture() {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The terminal's case, its display and its keyboard.
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(58, 62, 74));
    p.drawRoundedRect(QRectF(14, 6, 132, 328), 16, 16);
    p.setBrush(QColor(80, 180, 80));
    p.setPen(QPen(QColor(20, 20, 20), 3));
    p.drawRect(QRectF(30, 24, 100, 74));
    p.setPen(QColor(30, 70, 30));
    for (int y = 36; y < 92; y += 10) p.drawLine(38, y, 38 + (y * 7) % 70, y);
    QFont small;
    small.setPixelSize(7);
    p.setFont(small);
    // Digit and letter keys in the spaces the special keys leave.
    p.setPen(QPen(Qt::black, 1));
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The last column ends at x = 66 + 16 = 82, just left of the special keys centred at x
            // = 92, which begin at 83.
            const QRectF key(26 + col * 20, 140 + row * 30, 16, 12);
            p.setBrush(QColor(225, 225, 225));
            p.drawRoundedRect(key, 3, 3);
            // Fifteen characters for 5 rows of 3: row 3, column 1 takes index 10, the '0'.
            static const char* digits = "123456789*0#ABC";
            p.drawText(key, Qt::AlignCenter, QString(QLatin1Char(digits[row * 3 + col])));
        }
    }
    // The special keys, centred on their hot spots.
    for (int i = 0; i < 9; ++i) {
        const QRectF key(kHotSpots[i].x - 9, kHotSpots[i].y - 6, 18, 12);
        p.setBrush(i < 2 ? QColor(230, 200, 60) : QColor(120, 170, 230));
        p.drawRoundedRect(key, 3, 3);
        p.drawText(key, Qt::AlignCenter, QString::fromLatin1(kKeyNames[i]));
    }
    return image;
}

// "AB" gives '2' at byte 3, 'A' and 'B' at bytes 4 and 5 and blanks up to byte 18. The length
// character goes on past '9' in ASCII order: 10 gives ':' and 15 gives '?'.
void CompleteRequest(FunctionKeyRequest& request, const QByteArray& text) {
    const int n = std::min<int>(static_cast<int>(text.size()), kMaxText);
    for (int i = 0; i < kMaxText; ++i) request[4 + i] = i < n ? static_cast<std::uint8_t>(text[i]) : ' ';
    request[3] = static_cast<std::uint8_t>('0' + n);
    request[19] = 0;
}

DefineKeyDialog::DefineKeyDialog(FunctionKeyRequest& request, QWidget* parent)
    : ui::Dialog(parent), request_(request) {
    setObjectName(QStringLiteral("DEFINE"));
    setWindowTitle(QStringLiteral("Define Function Key..."));
    setFixedSizeDlu(208, 220);
    keys_ = KeyPicture();
    addLabel(0,
             QStringLiteral("To input HN700\n  Exit\n  Menu\n  Enter\n  BkSp\n  Del\n  Ins\n  Left Arrow\n"
                            "  Right Arrow\n  Edit\nclick on the left picture"),
             120, 8, 80, 90)
        ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* keyName = addLabel(IdKeyName, QStringLiteral("Add F?"), 120, 100, 80, 8);
    windowsLabel_ = addLabel(0, QStringLiteral("Display in Windows Font"), 120, 116, 80, 8);
    edit_ = addEdit(IdText, 120, 126, 80, 12);
    deviceLabel_ = addLabel(0, QStringLiteral("Display in HN700 Font"), 120, 142, 80, 8);
    addButton(ui::IdOk, QStringLiteral("OK"), 150, 176, 50, 14)->setDefault(true);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 150, 200, 50, 14);

    keyName->setText(QString(QLatin1Char(char(request_[0]))) + QStringLiteral(":\\ F") +
                     QLatin1Char(char(request_[2])));
    edit_->setMaxLength(kMaxText);
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        // Before the first paint there is no preview rectangle to refresh. Nothing is lost, since
        // layOut() reads the text itself.
        if (!laidOut_) return;
        readText();
        repaint(preview_);
    });
    edit_->setFocus();
}

void DefineKeyDialog::readText() { text_ = edit_->text().left(kMaxText).toLatin1(); }

void DefineKeyDialog::command(int id) {
    if (id >= kCmdHotSpot && id < kCmdHotSpot + 9) {
        QString t = edit_->text();
        // A click on a full field is ignored. setText() does not apply the user's typing position,
        // so the new character goes to the end of the text.
        if (t.size() < kMaxText) {
            // The code is used as a Latin-1 character, so toLatin1() later returns the same byte:
            // 0xE0 stays 0xE0.
            t += QChar(kHotSpots[id - kCmdHotSpot].code);
            edit_->setText(t);
            edit_->setCursorPosition(static_cast<int>(t.size()));
        }
        return;
    }
    if (id == ui::IdOk) {
        // The key keeps one byte per character: one it cannot keep is refused, not sent as "?".
        if (ui::RefuseUnstorable(this, edit_->text().left(kMaxText), windowTitle())) {
            edit_->setFocus();
            return;
        }
        const QByteArray text = edit_->text().left(kMaxText).toLatin1();
        // Clearing first removes any longer earlier text. At most 15 bytes follow, so byte 19
        // stays 0 and ends the string that onDefineKey() reads.
        std::fill(request_.begin() + 4, request_.end(), 0);
        std::copy(text.begin(), text.end(), request_.begin() + 4);
        endDialog(ui::IdOk);
        return;
    }
    if (id == ui::IdCancel) endDialog(ui::IdCancel);
}

// Places the picture and the preview and moves the hot spots with the picture. At a height of 400
// the picture keeps its 340 rows and starts at a = 30, so the spot at y = 125 moves to 155. At a
// height of 170 it shrinks, and the same spot lands at 125 * 170 / 340 = 62.
void DefineKeyDialog::layOut(int width, int height) {
    int a = 0, pictureHeight = height;
    std::array<QPoint, 9> spots;
    for (int i = 0; i < 9; ++i) spots[i] = QPoint(kHotSpots[i].x, kHotSpots[i].y);
    if (height >= kPictureHeight) {
        pictureHeight = kPictureHeight;
        a = (height - kPictureHeight) / 2;
        for (QPoint& s : spots) s.ry() += a;
    }
    const int q = std::min(width, kPictureWidth);
    picture_ = QRect(0, a, q, pictureHeight);
    // a is taken off before scaling and added again after it, so the margin above the picture is
    // not scaled along.
    for (QPoint& s : spots) s = QPoint(q * s.x() / kPictureWidth, a + (s.y() - a) * pictureHeight / kPictureHeight);
    spots_ = spots;
    if (edit_ && windowsLabel_ && deviceLabel_) {
        const QRect e = edit_->geometry();
        // Puts the preview as far below its label as the edit field is below its own.
        const int top = deviceLabel_->geometry().top() + (e.top() - windowsLabel_->geometry().top());
        preview_ = QRect(e.left(), top, e.width(), e.height());
    } else {
        preview_ = QRect();
    }
    readText();
    // Set last, because it lets the change handler, the mouse handler and later paints rely on the
    // rectangles.
    laidOut_ = true;
}

QImage DefineKeyDialog::previewImage() const {
    if (preview_.isEmpty()) return {};
    QImage image(preview_.size(), QImage::Format_RGB32);
    image.fill(QColor(80, 180, 80));
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    }
    // Centres nine rows in the box: a height of 21 gives b = 6, so glyph rows fall on 7 to 14 and
    // the red mark on 17.
    const int b = image.height() > 9 ? (image.height() - 9) / 2 : 0;
    const DeviceFont& font = TerminalFont();
    // Drops pixels outside the image, so a small box cuts glyphs off instead of writing out of
    // range.
    auto set = [&](int x, int y, QRgb c) {
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) image.setPixel(x, y, c);
    };
    for (int pos = 0; pos <= kMaxText && pos < text_.size(); ++pos) {
        const auto code = static_cast<std::uint8_t>(text_[pos]);
        if (code == 0) break;
        // Characters stand 6 pixels apart, 5 columns and a gap. For 'A' (65) at position 2 the
        // columns are font bytes 325 to 329, drawn at x = 13 to 17.
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 8; ++k)
                if (font[5 * code + j] & (1u << k)) set(6 * pos + j + 1, b + k + 1, qRgb(0, 0, 0));
        set(6 * pos + 3, b + 11, qRgb(255, 0, 0));
        set(6 * pos + 4, b + 11, qRgb(255, 0, 0));
    }
    return image;
}

void DefineKeyDialog::paintEvent(QPaintEvent* e) {
    if (!laidOut_) layOut(width(), height());
    ui::Dialog::paintEvent(e);
    QPainter p(this);
    p.fillRect(picture_, palette().color(QPalette::Button));
    p.drawImage(picture_, keys_);
    if (!preview_.isEmpty()) p.drawImage(preview_.topLeft(), previewImage());
}

void DefineKeyDialog::mousePressEvent(QMouseEvent* e) {
    ui::Dialog::mousePressEvent(e);
    if (!laidOut_ || e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    for (int k = 0; k < 9; ++k) {
        // The reach is in window pixels and does not shrink with the picture: a spot at (42, 125)
        // takes x from 33 to 51 and y from 121 to 129.
        if (std::abs(at.x() - spots_[k].x()) <= 9 && std::abs(at.y() - spots_[k].y()) <= 4) {
            postCommand(kCmdHotSpot + k);
            return;
        }
    }
}

}  // namespace hn700
