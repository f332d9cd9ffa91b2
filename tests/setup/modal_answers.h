#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

// Answers modal dialogs of one class as they open: each new one is handed to `answer` once.
// Lives for a test.
template <typename TDialog> class TModalAnswers {
public:
    explicit TModalAnswers(std::function<void(TDialog&)> answer) : FAnswer(std::move(answer)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            if (!dialog || FSeen.contains(dialog))
                return;
            FSeen.append(dialog);
            ++Count;
            FAnswer(*dialog);
        });
        FTimer.start(20);
    }
    int Count = 0;

private:
    std::function<void(TDialog&)> FAnswer;
    QList<QPointer<TDialog>> FSeen;
    QTimer FTimer;
};
