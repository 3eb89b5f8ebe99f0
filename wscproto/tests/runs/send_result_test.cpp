// A frame the client did not send is reported as not sent, from the client's listener through the
// run object's forwarder and the network front up to the sender of the message.
#include "sc_net_io.h"
#include "supplicant.h"
#include "supplicant_main.h"

#include <gtest/gtest.h>

namespace {

class CountingClient : public ISupplicantListener {
public:
    INT OnEvent(SuppEvent, INT, const BYTE*, UINT) override { return 0; }
    bool SendPacket(const BYTE*, UINT, UINT) override {
        ++frames;
        return sends;
    }
    bool sends = true;
    int frames = 0;
};

class NullListener : public IConnectionListener {
public:
    void OnMessage(CScMessage*) override {}
    void OnLinkEvent(int) override {}
};

TEST(SendResult, RunObjectForwardsTheClientsAnswer) {
    CSupplicantMain* root = new CSupplicantMain();
    root->AddRef();
    CSupplicant* run = new CSupplicant(root, SuppMode_Enrollee);
    run->AddRef();
    const BYTE frame[14] = {};
    EXPECT_FALSE(run->SendPacket(frame, sizeof frame, 1));  // no client listener
    CountingClient client;
    run->SetListener(&client);
    EXPECT_TRUE(run->SendPacket(frame, sizeof frame, 2));
    client.sends = false;
    EXPECT_FALSE(run->SendPacket(frame, sizeof frame, 3));
    EXPECT_EQ(client.frames, 2);
    run->SetListener(nullptr);
    run->Release();
    root->Release();
}

TEST(SendResult, NetworkFrontAnswersWhetherTheMessageWasSent) {
    CSupplicantMain* root = new CSupplicantMain();
    root->AddRef();
    CountingClient client;
    CScProtocol protocol;
    CScNetIo net_io(root, &client, protocol);
    CScMessagePtr ack = CScMessage::Create(ScMsg_WscAck);
    EXPECT_FALSE(net_io.SendMessage(*ack, 1));  // no connection

    ScDeviceInfo device;
    ClearEnrolleeInfo(device);
    NullListener listener;
    ASSERT_TRUE(net_io.OpenConnection(device, &listener));
    EXPECT_TRUE(net_io.SendMessage(*ack, 2));
    client.sends = false;
    EXPECT_FALSE(net_io.SendMessage(*ack, 3));
    EXPECT_EQ(client.frames, 2);
    net_io.CloseConnection();
    root->Release();
}

}  // namespace
