#include <QFile>
#include <QTemporaryDir>

#include "camera/demo/demo_feed.h"
#include "camera/media_kit.h"
#include "camera/sources/source_feed.h"
#include "support/suites.h"

using namespace orvelle;

static constexpr int kTimeoutMs = 20000;

class SourceTest : public QObject {
    Q_OBJECT

private slots:
    void repeatedFile_goesOnWithoutASeam_data() {
        QTest::addColumn<QString>("options");
        for (const char* name : {"loop.mp4", "loop.mkv", "loop.ts"})
            QTest::newRow(name) << QStringLiteral("-c copy");
        QTest::newRow("loop.h264") << QStringLiteral("-an -c copy");
        QTest::newRow("still.jpg") << QStringLiteral("-an -frames:v 1");
    }

    void repeatedFile_goesOnWithoutASeam() {
        QFETCH(QString, options);
        const QString file = m_directory.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(test::makeClip(file, options));
        MediaSource source({file, true});
        QCOMPARE(source.open(), QString());
        const PacketPtr packet(av_packet_alloc());
        int64_t lastUs = -66'667;
        for (int pictures = 0; pictures < 120;) {
            QCOMPARE(source.read(packet.get()), MediaSource::Result::kPacket);
            if (packet->stream_index == source.video()->index) {
                const int64_t stepUs = pictures == 0 ? 66'667 : packet->dts - lastUs;
                QVERIFY2(stepUs > 20'000 && stepUs < 160'000, qPrintable(QString::number(stepUs)));
                lastUs = packet->dts;
                ++pictures;
            }
            av_packet_unref(packet.get());
        }
    }

    void brokenFile_isRefusedInOneLineOrEnds_data() {
        QTest::addColumn<QByteArray>("content");
        const QString path = m_directory.filePath(QStringLiteral("whole.ts"));
        QVERIFY(test::makeClip(path, QStringLiteral("-c copy")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        QByteArray flipped = whole;
        for (int i = 600; i < flipped.size(); i += 97)
            flipped[i] = char(flipped[i] ^ 0x55);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("torn") << whole.left(whole.size() / 3);
        QTest::newRow("flipped bits") << flipped;
    }

    void brokenFile_isRefusedInOneLineOrEnds() {
        QFETCH(QByteArray, content);
        SourceFeedConfig config;
        config.source.url = m_directory.filePath(QStringLiteral("broken.bin"));
        config.source.isRepeated = false;
        config.audioCodec = AV_CODEC_ID_PCM_ALAW;  // so that its sound is decoded
        QFile file(config.source.url);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        SourceFeed feed(config);
        const QString error = feed.open();
        QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
        if (!error.isEmpty())
            return;
        feed.addViewer(Medium::kVideo);
        feed.addViewer(Medium::kAudio);
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(feed.isEnded(), kTimeoutMs);
        feed.stop();
    }

    void credentials_neverShow() {
        const char* const cases[][2] = {{"rtsp://user:p@ss@host/x@y", "rtsp://host/x@y"},
                                        {"rtsp://user:pass@host", "rtsp://host"},
                                        {"rtsp://user:pa/ss@host/x", "rtsp://host/x"},
                                        {"rtsp://host:554/x@y", "rtsp://host:554/x@y"},
                                        {"/a//b@c/d.mp4", "/a//b@c/d.mp4"},
                                        {"/a/b@c.mp4", "/a/b@c.mp4"}};
        for (const auto& [url, shown] : cases)
            QCOMPARE(withoutCredentials(QLatin1String(url)), QLatin1String(shown));
    }

    void demo_encodesOnlyWhatIsWatched() {
        DemoFeed feed(test::smallDemo(), nullptr);
        test::FrameCollector out;
        feed.addSink(&out);
        QCOMPARE(feed.open(), QString());
        feed.start();
        feed.addViewer(Medium::kAudio);
        QTRY_VERIFY_WITH_TIMEOUT(out.count(Medium::kAudio) > 3, kTimeoutMs);
        QCOMPARE(out.count(Medium::kVideo), size_t{0});
        feed.addViewer(Medium::kVideo);
        QTRY_VERIFY_WITH_TIMEOUT(out.count(Medium::kVideo) > 5, kTimeoutMs);
        feed.removeViewer(Medium::kVideo);
        const size_t video = out.count(Medium::kVideo);
        const size_t audio = out.count(Medium::kAudio);
        QTRY_VERIFY_WITH_TIMEOUT(out.count(Medium::kAudio) > audio + 6, kTimeoutMs);
        QVERIFY(out.count(Medium::kVideo) <= video + 1);  // one may have been on its way
        feed.stop();
    }

private:
    QTemporaryDir m_directory;
};

static const test::RegisterSuite<SourceTest> s_sourceTest;

#include "source_test.moc"
