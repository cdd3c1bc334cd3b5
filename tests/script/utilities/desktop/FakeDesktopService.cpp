// A stand-in desktop service for the tests, on the session bus the environment names: the file
// manager (org.freedesktop.FileManager1) or the engine's manager (com.tessivar.Quillomatics). Every
// call is appended to the record file as one line, the member and its arguments separated by tabs
// (a list of texts joined by "|"), and answered; "failing-filemanager" answers every call with an
// error.
//   fake_desktop_service filemanager|failing-filemanager|engine <record file>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace {

class FakeObject final : public QDBusVirtualObject {
public:
    FakeObject(QString record, bool failing) : m_record(std::move(record)), m_failing(failing) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        QStringList fields{message.member()};
        for (const QVariant& argument : message.arguments()) {
            fields << (argument.canConvert<QStringList>() && argument.userType() == QMetaType::QStringList
                           ? argument.toStringList().join(QLatin1Char('|'))
                           : argument.toString());
        }
        QFile file(m_record);
        if (file.open(QIODevice::Append))
            file.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        file.close();
        connection.send(m_failing ? message.createErrorReply(QStringLiteral("org.example.Failed"),
                                                             QStringLiteral("the file manager failed"))
                                  : message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }

private:
    QString m_record;
    bool m_failing;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_desktop_service filemanager|failing-filemanager|engine <record>\n");
        return 2;
    }
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const bool engine = kind == QLatin1String("engine");
    FakeObject object(QString::fromLocal8Bit(argv[2]), kind == QLatin1String("failing-filemanager"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = engine ? QStringLiteral("/com/tessivar/Quillomatics/Application")
                                : QStringLiteral("/org/freedesktop/FileManager1");
    const QString service =
        engine ? QStringLiteral("com.tessivar.Quillomatics") : QStringLiteral("org.freedesktop.FileManager1");
    if (!bus.registerVirtualObject(path, &object) || !bus.registerService(service)) {
        std::fprintf(stderr, "fake_desktop_service: cannot serve %s\n", qPrintable(service));
        return 1;
    }
    return app.exec();
}
