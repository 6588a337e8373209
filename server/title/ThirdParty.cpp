// Google and Facebook sign-in: logins and links with the ID token of an OpenID Connect
// provider, accepted only after its signature and claims are checked.
#include <algorithm>

#include "engine/Log.h"
#include "title/TitleApi.h"

namespace server::title {

using nlohmann::json;
using oidc::ProviderKind;

namespace {

constexpr std::size_t kLongestToken = 16 * 1024;

}  // namespace

void TitleApi::AddThirdPartyOperations() {
    // The two logins cannot ask for NeedsLogin, as their callers have no session yet; linking and
    // unlinking act on the account of an existing one.
    Add("/Client/LoginWithGoogleAccount", Blocks, &TitleApi::LoginWithGoogleAccount);
    Add("/Client/LoginWithFacebook", Blocks, &TitleApi::LoginWithFacebook);
    Add("/Client/LinkGoogleAccount", NeedsLogin | Blocks, &TitleApi::LinkGoogleAccount);
    Add("/Client/LinkFacebookAccount", NeedsLogin | Blocks, &TitleApi::LinkFacebookAccount);
    Add("/Client/UnlinkGoogleAccount", NeedsLogin | Blocks, &TitleApi::UnlinkGoogleAccount);
    Add("/Client/UnlinkFacebookAccount", NeedsLogin | Blocks, &TitleApi::UnlinkFacebookAccount);
}

json TitleApi::LoginWithGoogleAccount(Call& call) {
    // Whatever the member names say, ServerAuthCode here and AccessToken for Facebook are both
    // verified as ID tokens.
    return LoginWithIdentity(call, ProviderKind::Google, "ServerAuthCode");
}
json TitleApi::LoginWithFacebook(Call& call) {
    return LoginWithIdentity(call, ProviderKind::Facebook, "AccessToken");
}
json TitleApi::LinkGoogleAccount(Call& call) {
    return LinkIdentity(call, ProviderKind::Google, "ServerAuthCode");
}
json TitleApi::LinkFacebookAccount(Call& call) {
    return LinkIdentity(call, ProviderKind::Facebook, "AccessToken");
}
json TitleApi::UnlinkGoogleAccount(Call& call) {
    return UnlinkIdentity(call, ProviderKind::Google);
}
json TitleApi::UnlinkFacebookAccount(Call& call) {
    return UnlinkIdentity(call, ProviderKind::Facebook);
}

store::Identity TitleApi::VerifiedIdentity(const Call& call, ProviderKind kind,
                                           const std::string& tokenMember) {
    // signIn_ may be null, so it is tested before Available. A provider that is not set up is
    // refused before the token and nonce are even looked at.
    if (!signIn_ || !signIn_->Available(kind))
        throw TitleError(ErrorCode::NotImplemented,
                         std::string(oidc::KindName(kind)) + " sign-in is not set up here");
    const auto token = call.params.String(tokenMember, 1, kLongestToken);
    const auto nonce = call.params.String("Nonce", 1, 128);
    try {
        const auto identity = signIn_->Verify(kind, token, nonce);
        // The kind and issuer come from the server's own provider setup, the subject and name from
        // the verified token. Issuer and subject together decide whether two identities are the
        // same, as in LinkIdentity; the name plays no part in that.
        return {oidc::KindName(kind), signIn_->Issuer(kind), identity.subject, identity.name};
    } catch (const oidc::TokenRefused& e) {
        // The reason only: the token itself never reaches the log.
        engine::Log::Info(std::string("[Server] ") + oidc::KindName(kind) +
                          " token refused: " + e.what());
        throw TitleError(ErrorCode::InvalidIdentityToken, e.what());
    }
}

json TitleApi::LoginWithIdentity(Call& call, ProviderKind kind, const std::string& tokenMember) {
    CheckTitleId(call.params);
    const bool create = call.params.Bool("CreateAccount", false);
    const auto identity = VerifiedIdentity(call, kind, tokenMember);
    // Looked up before CreateAccount is considered, so a linked identity logs in to its existing
    // account whether or not the flag is set.
    if (auto owner = store_.FindIdentityOwner(identity)) {
        if (auto account = store_.FindAccount(store::AccountKey::PlayFabId, *owner))
            return LoginReply(*account, false);
    }
    // The flag is off unless sent, so a first sign-in without it is refused and leaves no account
    // behind.
    if (!create)
        throw TitleError(ErrorCode::AccountNotFound, std::string("No account is linked to this ") +
                                                         identity.kind + " identity");
    store::Account fresh;
    fresh.playFabId = http::NewId(8);
    fresh.entityId = http::NewId(8);
    fresh.created = http::Now();
    // The order matters: || links the identity only after the account is stored. Passing false for
    // force means that an identity claimed by another account in the meantime is not taken from
    // it; the login fails instead.
    if (store_.CreateAccount(fresh) != store::WriteResult::Ok ||
        store_.LinkIdentity(fresh.playFabId, identity, false) != store::WriteResult::Ok)
        throw TitleError(ErrorCode::UnknownError, "The account could not be created");
    return LoginReply(fresh, true);
}

json TitleApi::LinkIdentity(Call& call, ProviderKind kind, const std::string& tokenMember) {
    const bool force = call.params.Bool("ForceLink", false);
    const auto identity = VerifiedIdentity(call, kind, tokenMember);
    const auto own = Own(call);
    // An account holds at most one identity of each kind. Linking the same one again succeeds
    // without a write, so a client can repeat the call. A different one of the same kind is
    // refused even with ForceLink, because force is only handed to the store further down; the old
    // one must be unlinked first.
    for (const auto& linked : store_.GetIdentities(own.playFabId)) {
        if (linked.kind != identity.kind)
            continue;
        if (linked.issuer == identity.issuer && linked.subject == identity.subject)
            return json::object();  // linked already: nothing to do
        throw TitleError(ErrorCode::AccountAlreadyLinked,
                         "The account is linked to another " + identity.kind + " identity");
    }
    // Only Ok leaves the switch, so the empty reply means that the identity is linked. As above in
    // the login, a result added to WriteResult needs its own case, or it would pass for success.
    switch (store_.LinkIdentity(own.playFabId, identity, force)) {
        case store::WriteResult::Conflict:
            throw TitleError(ErrorCode::LinkedAccountAlreadyClaimed,
                             "This " + identity.kind + " identity is linked to another account");
        case store::WriteResult::NotFound:
            throw TitleError(ErrorCode::AccountNotFound, "The account no longer exists");
        case store::WriteResult::Ok:
            break;
    }
    return json::object();
}

json TitleApi::UnlinkIdentity(Call& call, ProviderKind kind) {
    const auto own = Own(call);
    const auto identities = store_.GetIdentities(own.playFabId);
    const bool linked = std::any_of(identities.begin(), identities.end(),
                                    [&](const auto& i) { return i.kind == oidc::KindName(kind); });
    // Tested first so that the client hears that nothing was linked, and does not get the same
    // empty reply as after a real unlink.
    if (!linked)
        throw TitleError(ErrorCode::AccountNotLinked,
                         std::string("The account has no ") + oidc::KindName(kind) + " identity");
    // The kind alone is enough to name the link, since LinkIdentity lets an account have one
    // identity of each kind.
    store_.UnlinkIdentity(own.playFabId, oidc::KindName(kind));
    return json::object();
}

}  // namespace server::title
