import { useEffect, useState } from 'react';
import { invokeTolerant } from '../bridge';
import { cmd, type TrackerRoleOption } from '../commands';

/** The roles a tracker may take, asked once. */
export function useTrackerRoles(): readonly TrackerRoleOption[] {
  const [roles, setRoles] = useState<readonly TrackerRoleOption[]>([]);
  useEffect(() => {
    let alive = true;
    void invokeTolerant(cmd.get_available_tracker_roles).then((list) => {
      if (alive && Array.isArray(list)) setRoles(list);
    });
    return () => {
      alive = false;
    };
  }, []);
  return roles;
}
