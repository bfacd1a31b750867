// A tramlox.dll that loads but exports nothing, for the client's "export missing" case.
