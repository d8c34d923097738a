// The DDE client, instrumented; the subject is the instance, the string's
// text or the command. Instances, string handles and conversations count as
// handles the program holds until it releases them.
#pragma once

#include "platform/dde.h"
#include "platform/instrumented/forwarding.h"

namespace prunex::platform::instrumented {

class InstrumentedDdeClient : public IDdeClient, Forwarding {
 public:
  InstrumentedDdeClient(IDdeClient& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError Initialize(uint32_t commands, DdeInstance* instance) override {
    const WinError e = Coded(Operation::kDdeInitialize, Cat("flags ", Hex(commands)),
                             [&] { return inner_.Initialize(commands, instance); });
    if (e == kDmlErrNoError) in_.Opened(HandleKind::kDdeInstance, instance->value, Hex(instance->value));
    return e;
  }
  WinError Uninitialize(DdeInstance instance) override {
    in_.Closed(HandleKind::kDdeInstance, instance.value);
    return Coded(Operation::kDdeUninitialize, Hex(instance.value), [&] { return inner_.Uninitialize(instance); });
  }
  WinError CreateStringHandle(DdeInstance instance, const std::string& text, DdeString* handle) override {
    const WinError e = Coded(Operation::kDdeCreateStringHandle, text,
                             [&] { return inner_.CreateStringHandle(instance, text, handle); });
    if (e == kDmlErrNoError) in_.Opened(HandleKind::kDdeString, handle->value, text);
    return e;
  }
  WinError FreeStringHandle(DdeInstance instance, DdeString handle) override {
    std::string subject = in_.SubjectOf(HandleKind::kDdeString, handle.value);
    in_.Closed(HandleKind::kDdeString, handle.value);
    return Coded(Operation::kDdeFreeStringHandle, std::move(subject),
                 [&] { return inner_.FreeStringHandle(instance, handle); });
  }
  WinError Connect(DdeInstance instance, DdeString service, DdeString topic, DdeConversation* conversation) override {
    std::string subject = Cat(in_.SubjectOf(HandleKind::kDdeString, service.value), " ",
                              in_.SubjectOf(HandleKind::kDdeString, topic.value));
    const WinError e = Coded(Operation::kDdeConnect, subject,
                             [&] { return inner_.Connect(instance, service, topic, conversation); });
    if (e == kDmlErrNoError) in_.Opened(HandleKind::kDdeConversation, conversation->value, std::move(subject));
    return e;
  }
  WinError Disconnect(DdeInstance instance, DdeConversation conversation) override {
    std::string subject = in_.SubjectOf(HandleKind::kDdeConversation, conversation.value);
    in_.Closed(HandleKind::kDdeConversation, conversation.value);
    return Coded(Operation::kDdeDisconnect, std::move(subject),
                 [&] { return inner_.Disconnect(instance, conversation); });
  }
  WinError Execute(DdeInstance instance, DdeConversation conversation, const std::string& command, uint32_t format,
                   uint32_t timeoutMs) override {
    return Coded(Operation::kDdeExecute, command,
                 [&] { return inner_.Execute(instance, conversation, command, format, timeoutMs); });
  }

 private:
  IDdeClient& inner_;
};

}  // namespace prunex::platform::instrumented
