import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Organization } from '../api/types';
import { IdentitySection } from '../organization/IdentitySection';
import { JoinOrganization } from '../organization/JoinOrganization';
import { MembersSection } from '../organization/MembersSection';
import { SwitchOrganizationDialog } from '../organization/SwitchOrganizationDialog';
import { useMembers } from '../organization/useMembers';
import { useSessionStore } from '../stores/sessionStore';

function OrganizationView({ organization }: { organization: Organization }) {
  const { t } = useTranslation();
  const [switchOpen, setSwitchOpen] = useState(false);
  const { list, members, userId, permissions } = useMembers(organization.id);
  const offline = useSessionStore((s) => s.isOffline);

  return (
    <div className="page-stack">
      <header className="page-header">
        <h1>{t('organization.title')}</h1>
        <p className="muted">{t('organization.subtitle')}</p>
      </header>
      <IdentitySection organization={organization} permissions={permissions} onSwitch={() => setSwitchOpen(true)} />
      <MembersSection
        members={members}
        loading={list.isFetching}
        unavailable={!list.data && (offline || list.isError)}
        permissions={permissions}
        userId={userId}
        reload={list.refetch}
      />
      <SwitchOrganizationDialog
        open={switchOpen}
        organization={organization}
        ownerLeavesMembers={permissions.isOwner && members.length > 1}
        onClose={() => setSwitchOpen(false)}
      />
    </div>
  );
}

/** The signed-in user's organization: its identity, its members, and the move to another one; or a way into one. */
export default function OrganizationPage() {
  const organization = useSessionStore((s) => s.organization);
  if (!organization) return <JoinOrganization />;
  return <OrganizationView organization={organization} />;
}
