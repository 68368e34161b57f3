// The merchandise store's service interface, as far as its aggregate
// forwards it: the catalogue and order callbacks. The store's catalogue and
// order operations are read from the member service itself.
#pragma once

#include "Core/Delegate.h"
#include "Services/Framework/ServiceAggregate.h"

namespace Pelvane
{

class MerchServiceAggregate;

class IMerchService : public IService
{
public:
    using BaseAggregateType = MerchServiceAggregate;

    virtual void SetCatalogueCallback(const Delegate0<void>& callback) = 0;
    virtual void SetOrderCallback(const Delegate1<void, bool>& callback) = 0;
};

class IMerchServiceAggregate : public IMerchService
{
public:
    // "IMerchService".
    static const AsciiString& GetServiceName();
};

class MerchServiceAggregate : public ServiceAggregate<IMerchService, IMerchServiceAggregate>
{
public:
    void SetCatalogueCallback(const Delegate0<void>& callback) override;
    void SetOrderCallback(const Delegate1<void, bool>& callback) override;
};

} // namespace Pelvane
